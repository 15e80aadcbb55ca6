# What a build of the program target alone (the run command's
# `--target qovra-chat`) makes: every language's catalogue must be among it,
# or a program built that way shows English to everyone.
execute_process(COMMAND "${NINJA}" -C "${BUILD}" -t commands qovra-chat
                OUTPUT_VARIABLE commands RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ninja -t commands qovra-chat failed: ${result}")
endif()
foreach(language IN LISTS LANGUAGES)
  set(mo "${LOCALEDIR}/${language}/LC_MESSAGES/${DOMAIN}.mo")
  string(FIND "${commands}" "${mo}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "building qovra-chat does not make ${mo}")
  endif()
endforeach()
