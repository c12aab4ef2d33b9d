# The sign-in tests hand the browser's link back through the app's own links.
target_link_libraries(tests_model_team PRIVATE doduvadiv_host)
