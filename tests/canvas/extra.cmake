# The canvas page runs real Qt WebEngine on a private Xvfb display that the test
# starts itself; the engine's first page can take seconds on a loaded machine.
target_link_libraries(tests_canvas PRIVATE doduvadiv_canvas)
set_tests_properties(canvas_tst_canvaspage PROPERTIES TIMEOUT 900)
# The link test clicks through a real view, as a user does.
find_package(Qt6 6.4 REQUIRED COMPONENTS WebEngineWidgets)
target_link_libraries(tests_canvas PRIVATE Qt6::WebEngineWidgets)
# Qt WebEngine brings Qt Gui and Widgets, which the core tests' precompiled
# header was not made with.
set_target_properties(tests_canvas PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
# The canvas state test stores posted pages through the app model's workspace items.
target_link_libraries(tests_canvas PRIVATE doduvadiv_model)
set_tests_properties(canvas_tst_canvasstate PROPERTIES TIMEOUT 900)
