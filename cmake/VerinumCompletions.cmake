# Builds completion_words, a host program that prints the type table and the
# option table, and makes the bash, zsh and fish completions from its output
# (cmake/GenerateCompletions.cmake).
#   VERINUM_COMPLETION_DIR  where the scripts and the table's words land
add_executable(verinum_completion_words completions/completion_words.cc)
target_link_libraries(verinum_completion_words PRIVATE verinum_cli)
target_compile_options(verinum_completion_words PRIVATE ${VERINUM_WARNINGS})

set(VERINUM_COMPLETION_DIR ${CMAKE_CURRENT_BINARY_DIR}/completions)
set(VERINUM_COMPLETION_FILES
  ${VERINUM_COMPLETION_DIR}/verinum.bash ${VERINUM_COMPLETION_DIR}/_verinum ${VERINUM_COMPLETION_DIR}/verinum.fish)
add_custom_command(
  OUTPUT ${VERINUM_COMPLETION_DIR}/types.tsv ${VERINUM_COMPLETION_DIR}/options.txt ${VERINUM_COMPLETION_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VERINUM_COMPLETION_DIR}
  COMMAND verinum_completion_words > ${VERINUM_COMPLETION_DIR}/types.tsv
  COMMAND verinum_completion_words options > ${VERINUM_COMPLETION_DIR}/options.txt
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}/completions -DOUTPUT_DIR=${VERINUM_COMPLETION_DIR}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/GenerateCompletions.cmake
  DEPENDS verinum_completion_words ${CMAKE_CURRENT_SOURCE_DIR}/cmake/GenerateCompletions.cmake
          ${CMAKE_CURRENT_SOURCE_DIR}/completions/verinum.bash.in
          ${CMAKE_CURRENT_SOURCE_DIR}/completions/_verinum.in ${CMAKE_CURRENT_SOURCE_DIR}/completions/verinum.fish.in
  COMMENT "Making the shell completions from the type and option tables"
  VERBATIM)
add_custom_target(verinum_completions ALL DEPENDS ${VERINUM_COMPLETION_DIR}/types.tsv ${VERINUM_COMPLETION_FILES})
