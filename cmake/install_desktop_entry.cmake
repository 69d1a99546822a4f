# Installs the desktop entry, run by `cmake --install`: the template filled as the program fills it when it
# registers its URL schemes (src/platform/url_schemes_linux.cpp), so that both entries are the same.
set(program "${CMAKE_INSTALL_PREFIX}/${KORVI_ENTRY_BINDIR}/korvi")
# Quoted as an argument of an Exec line, then escaped as the strings of the format are.
foreach(special "\\" "\"" "`" "$")
  string(REPLACE "${special}" "\\${special}" program "${program}")
endforeach()
string(REPLACE "%" "%%" program "${program}")
string(REPLACE "\\" "\\\\" program "${program}")
set(KORVI_PROGRAM "\"${program}\"")
set(KORVI_MIME_TYPES "x-scheme-handler/korvi;x-scheme-handler/magnet;")
# A folder of its own for each destination: installs into two prefixes may run at once.
string(SHA1 destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(entry "${KORVI_ENTRY_FOLDER}/${destination}/korvi.desktop")
configure_file("${KORVI_ENTRY_TEMPLATE}" "${entry}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${KORVI_ENTRY_DATADIR}/applications" TYPE FILE
     FILES "${entry}")
file(REMOVE_RECURSE "${KORVI_ENTRY_FOLDER}/${destination}")
