# The demo presets are written by a real app model.
target_link_libraries(tests_demo PRIVATE doduvadiv_model)
# The model brings Qt Gui, which the core tests' precompiled header was not made with.
set_target_properties(tests_demo PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
