# Windows install layout and `cpack -G ZIP`: verinum-VERSION-win64.zip holds
# one folder with verinum.exe, LICENSE.txt and verinum.txt, the manual page
# as plain ASCII text with CRLF line ends, so that it reads the same in any
# editor and with `type` in any console code page.
install(TARGETS verinum RUNTIME DESTINATION .)
install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)

find_program(VERINUM_GROFF groff)
if(VERINUM_GROFF)
  set(manual_lf ${CMAKE_CURRENT_BINARY_DIR}/verinum-lf.txt)
  set(manual ${CMAKE_CURRENT_BINARY_DIR}/verinum.txt)
  add_custom_command(
    OUTPUT ${manual}
    COMMAND ${VERINUM_GROFF} -man -Tascii -P-cbou ${CMAKE_CURRENT_SOURCE_DIR}/doc/verinum.1 > ${manual_lf}
    COMMAND ${CMAKE_COMMAND} -DIN=${manual_lf} -DOUT=${manual} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/crlf.cmake
    DEPENDS doc/verinum.1 cmake/crlf.cmake
    COMMENT "Rendering the manual page as text")
  add_custom_target(verinum_manual_text ALL DEPENDS ${manual})
  install(FILES ${manual} DESTINATION .)
else()
  message(WARNING "groff not found: the Windows package will not hold the text manual (verinum.txt)")
endif()

set(CPACK_PACKAGE_NAME verinum)
set(CPACK_PACKAGE_VENDOR "The Verinum authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME verinum-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
