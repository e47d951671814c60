# oq_man_page(PROGRAM SUMMARY): writes the manual page PROGRAM.1 into
# man/ of the build folder from the program's usage text (usage.txt beside
# the calling CMakeLists.txt, the text --help prints), and installs it where
# man looks (share/man/man1 under the prefix). SUMMARY is the line of its
# NAME section.
#
# The usage text is made of paragraphs: the first is the synopsis (its
# lines start with "usage: " or the spaces under it), one that starts with
# "Exit status: " is the page's EXIT STATUS, and the rest is its
# DESCRIPTION. The page turns neither words nor lines: options and names
# stay whole, as they are typed.
function(oq_man_page program summary)
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/usage.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(STRIP "${text}" text)
  # Roff: a backslash is written \e, a minus sign \- (a hyphen would not be
  # the one to type), and a line may not start with a control character.
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  # Paragraphs as a list: the text's own semicolons held aside meanwhile.
  string(REPLACE ";" "@OQ_SEMICOLON@" text "${text}")
  string(REGEX REPLACE "\n\n+" ";" paragraphs "${text}")

  string(TOUPPER ${program} title)
  set(page ".TH ${title} 1 \"\" \"${PROJECT_NAME} ${PROJECT_VERSION}\" \"User Commands\"\n")
  string(APPEND page ".nh\n.ad l\n.SH NAME\n${program} \\- ${summary}\n.SH SYNOPSIS\n.nf\n")
  list(POP_FRONT paragraphs synopsis)
  string(REGEX REPLACE "(^|\n)(usage: | +)" "\\1" synopsis "${synopsis}")
  string(APPEND page "${synopsis}\n.fi\n.SH DESCRIPTION\n")
  set(first TRUE)
  set(status "")
  foreach(paragraph IN LISTS paragraphs)
    if(paragraph MATCHES "^Exit status: (.*)")
      set(status "${CMAKE_MATCH_1}")
      continue()
    endif()
    if(NOT first)
      string(APPEND page ".PP\n")
    endif()
    set(first FALSE)
    string(APPEND page "${paragraph}\n")
  endforeach()
  if(status)
    string(APPEND page ".SH EXIT STATUS\n${status}\n")
  endif()
  string(APPEND page ".SH SEE ALSO\n")
  foreach(other ostrel quarvel)
    if(NOT other STREQUAL program)
      string(APPEND page ".BR ${other} (1),\n")
    endif()
  endforeach()
  string(APPEND page "and the README in ${CMAKE_INSTALL_FULL_DOCDIR}.\n")
  string(REPLACE "@OQ_SEMICOLON@" ";" page "${page}")

  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/man/${program}.1 CONTENT "${page}" @ONLY)
  if(NOT WIN32)
    install(FILES ${PROJECT_BINARY_DIR}/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endfunction()
