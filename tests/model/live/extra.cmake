# The whole-call test plays and records real-time audio: run it alone so other
# tests cannot starve the sound server and garble what the recogniser hears.
set_tests_properties(model_live_tst_live_meeting_integration PROPERTIES RUN_SERIAL TRUE TIMEOUT 600)
set_tests_properties(model_live_tst_spoken_term_integration PROPERTIES RUN_SERIAL TRUE TIMEOUT 600)
# Each sentence may be played more than once on a loaded machine: a row can
# outlast the test library's five minutes per function.
set_tests_properties(model_live_tst_spoken_question_integration PROPERTIES RUN_SERIAL TRUE TIMEOUT 900
                     ENVIRONMENT QTEST_FUNCTION_TIMEOUT=600000)
