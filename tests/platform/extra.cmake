# The PulseAudio tests capture real-time audio: run them alone so other tests
# cannot starve the sound server and garble what the recogniser hears.
set_tests_properties(platform_tst_pulse_integration platform_tst_pocketsphinx PROPERTIES RUN_SERIAL TRUE)
