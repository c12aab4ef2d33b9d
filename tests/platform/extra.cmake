# The PulseAudio tests capture real-time audio: run them alone so other tests
# cannot starve the sound server and garble what the recogniser hears.
set_tests_properties(platform_tst_pulse_integration platform_tst_pocketsphinx PROPERTIES RUN_SERIAL TRUE)
# The recogniser's tests decode minutes of speech, one stream of it paced
# like live capture: on a loaded machine they outlast the usual limit.
set_tests_properties(platform_tst_pocketsphinx PROPERTIES TIMEOUT 900)
