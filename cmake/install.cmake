# What an installed prefix holds: the program, its run-time modules, its icon and its desktop entry.
# Fonts, pictures and scripts are compiled into the program; the rest comes from the system's packages.
install(TARGETS korvi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Every module of modules/, as its folder defines it, goes where Modules::path looks from bin/.
get_property(module_folders DIRECTORY ${PROJECT_SOURCE_DIR}/modules PROPERTY SUBDIRECTORIES)
foreach(folder IN LISTS module_folders)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "MODULE_LIBRARY")
      install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/korvi)
    endif()
  endforeach()
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/assets/icon.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME korvi.svg)

# The desktop entry names the program by its full path, which is known only when installing (--prefix).
install(CODE "
  set(KORVI_ENTRY_TEMPLATE \"${PROJECT_SOURCE_DIR}/assets/korvi.desktop.in\")
  set(KORVI_ENTRY_FOLDER \"${PROJECT_BINARY_DIR}/install\")
  set(KORVI_ENTRY_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(KORVI_ENTRY_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/install_desktop_entry.cmake\")
")
