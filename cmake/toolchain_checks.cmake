# g++ 12 frees twice in some co_await expressions (by-value captures, braced
# temporaries); only clang builds this project.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "Korvi needs clang (19 or later): g++ miscompiles its coroutines. "
                      "Use the presets (cmake --preset default).")
endif()
if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 19)
  message(FATAL_ERROR "Korvi needs clang 19 or later, found ${CMAKE_CXX_COMPILER_VERSION}")
endif()
