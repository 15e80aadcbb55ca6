# Fails unless every language's catalogue translates every text of the
# template: a text added to the program without its translations, or one
# whose translation went stale (fuzzy), shows up here by name.
foreach(language IN LISTS LANGUAGES)
  execute_process(COMMAND ${MSGCMP} ${SOURCE}/${language}.po ${POT}
                  RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    string(APPEND failures "${language}.po:\n${errors}")
  endif()
  execute_process(COMMAND ${MSGFMT} --check --output-file=/dev/null ${SOURCE}/${language}.po
                  RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    string(APPEND failures "${language}.po:\n${errors}")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
