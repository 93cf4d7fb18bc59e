# The licence texts as each artefact carries them, written at configure time
# from the two texts of the source tree: LICENSE (MIT, the developers' own
# work) and assets/ARPHICPL.TXT (the licence of the face built into the
# programs and the page, as Debian's fonts-arphic-uming gives it).
#   ${PROJECT_BINARY_DIR}/LICENSE.txt   both texts, for the Windows zip and installer and the site
#   quellon_copyright(OUT CONTACT)      Debian's machine-readable copyright file
set(QUELLON_LICENCE_SOURCES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/assets/ARPHICPL.TXT)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUELLON_LICENCE_SOURCES}
                                                                                   ${PROJECT_SOURCE_DIR}/packaging/LICENSE.txt.in)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE MIT_TEXT)
file(READ ${PROJECT_SOURCE_DIR}/assets/ARPHICPL.TXT ARPHIC_TEXT)
string(STRIP "${MIT_TEXT}" MIT_TEXT)
string(STRIP "${ARPHIC_TEXT}" ARPHIC_TEXT)
set(QUELLON_LICENCE_TXT ${PROJECT_BINARY_DIR}/LICENSE.txt)
configure_file(${PROJECT_SOURCE_DIR}/packaging/LICENSE.txt.in ${QUELLON_LICENCE_TXT} @ONLY)

# dep5_text(VAR TEXT): TEXT as the body of a copyright file's field, each
# line indented by one space and each empty line a lone dot.
function(dep5_text var text)
  string(REPLACE "\n" "\n " text " ${text}")
  # Twice: the first pass skips the second of two empty lines in a row.
  foreach(pass 1 2)
    string(REPLACE "\n \n" "\n .\n" text "${text}")
  endforeach()
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

function(quellon_copyright out contact)
  # The MIT text's own copyright line is the Files paragraph's Copyright.
  string(FIND "${MIT_TEXT}" "Permission is hereby granted" start)
  if(start LESS 0)
    message(FATAL_ERROR "LICENSE holds no MIT permission notice")
  endif()
  string(SUBSTRING "${MIT_TEXT}" ${start} -1 mit)
  dep5_text(MIT_LICENSE "${mit}")
  dep5_text(ARPHIC_LICENSE "${ARPHIC_TEXT}")
  set(CPACK_PACKAGE_CONTACT "${contact}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/copyright.in)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${out} @ONLY)
endfunction()
