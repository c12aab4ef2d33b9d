# Every test program may start the desktop delegate, whose back ends are modules
# (TestMain points BackendModule at the build's libexec): they are built first.
add_dependencies(doduvadiv_test_support doduvadiv-sound doduvadiv-calendar doduvadiv-speech doduvadiv-secrets)
# The keyring stand-in that never answers speaks D-Bus.
target_link_libraries(fake_silent-secrets PRIVATE Qt6::DBus)
