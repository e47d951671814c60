# oq_embed_text(TARGET SOURCE OUTPUT): makes the text file SOURCE (beside
# the calling CMakeLists.txt) a C++ string literal in OUTPUT, a file in the
# binary folder that TARGET's sources #include. A text written once, such as
# the usage, is so both printed by the program and put into the release's
# README.txt.
function(oq_embed_text target source output)
  file(READ ${CMAKE_CURRENT_SOURCE_DIR}/${source} OQ_TEXT)
  string(REPLACE "\r\n" "\n" OQ_TEXT "${OQ_TEXT}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${output}
       CONTENT "R\"oqtext(@OQ_TEXT@)oqtext\"\n" @ONLY)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
