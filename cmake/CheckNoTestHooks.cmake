# SPDX-License-Identifier: GPL-3.0-or-later
# The executable holds none of the hooks that tests look into the program with: they live in
# test-only targets (src/*/testing/, the headless backend, tests/support) that it never links.
# Run in script mode (ctest runs it as no_test_hooks_in_pendulix):
#   cmake -DEXECUTABLE=<build>/pendulix -P CheckNoTestHooks.cmake
set(hooks
  "AutomaticMessageBoxAnswer"
  "AnswerMessageBox"
  "MessageBoxTexts"
  "synth::SetBufferObserver"
  "synth::SetSoundFontFolder"
  "synth::LateMessages()"
  "synth::DroppedMessages()"
  "synth::MessageLatency()"
  "os::NextTimerDue()"
  "headless::"
  "vcl_testing::"
  "app_testing::"
  "pendulix_tests::"
  "fake_screen::"
)
execute_process(COMMAND nm -C ${EXECUTABLE} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed OR symbols STREQUAL "")
  message(FATAL_ERROR "nm could not read ${EXECUTABLE}")
endif()
set(found "")
foreach(hook IN LISTS hooks)
  string(FIND "${symbols}" "${hook}" at)
  if(NOT at EQUAL -1)
    string(APPEND found "  ${hook}\n")
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "${EXECUTABLE} holds test hooks:\n${found}")
endif()
list(LENGTH hooks count)
message(STATUS "${EXECUTABLE} holds none of ${count} test hooks")
