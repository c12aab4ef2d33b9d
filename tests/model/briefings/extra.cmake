# The after-call integration test drives the minute work on a manual clock
# with dunst on a private display: alone, so other tests cannot starve it.
set_tests_properties(model_briefings_tst_briefing_integration PROPERTIES RUN_SERIAL TRUE)
