/*
 * Tells whether animations should be held back, taking a fixed override if one is set and
 * otherwise a desktop setting read through a library opened at run time, where each failure on the
 * way counts as animations on.
 */
#include "screens/signin/ReduceMotion.h"

#include <dlfcn.h>

namespace doduvadiv::app {

namespace {

std::optional<bool> &reduceMotionOverride() {
    static std::optional<bool> value;
    return value;
}

// GSettings through the desktop's own library, loaded on first use.
bool readDesktopMotion() {
    void *gio = dlopen("libgio-2.0.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!gio)
        return false;
    using SourceDefault = void *(*)();
    using Lookup = void *(*)(void *, const char *, int);
    using HasKey = int (*)(void *, const char *);
    using SchemaUnref = void (*)(void *);
    using SettingsNew = void *(*)(const char *);
    using GetBoolean = int (*)(void *, const char *);
    using ObjectUnref = void (*)(void *);
    auto sourceDefault = reinterpret_cast<SourceDefault>(dlsym(gio, "g_settings_schema_source_get_default"));
    auto lookup = reinterpret_cast<Lookup>(dlsym(gio, "g_settings_schema_source_lookup"));
    auto hasKey = reinterpret_cast<HasKey>(dlsym(gio, "g_settings_schema_has_key"));
    auto schemaUnref = reinterpret_cast<SchemaUnref>(dlsym(gio, "g_settings_schema_unref"));
    auto settingsNew = reinterpret_cast<SettingsNew>(dlsym(gio, "g_settings_new"));
    auto getBoolean = reinterpret_cast<GetBoolean>(dlsym(gio, "g_settings_get_boolean"));
    auto objectUnref = reinterpret_cast<ObjectUnref>(dlsym(gio, "g_object_unref"));
    // All the functions are resolved before the first is called, so a library lacking one is
    // treated like a missing library.
    if (!sourceDefault || !lookup || !hasKey || !schemaUnref || !settingsNew || !getBoolean || !objectUnref)
        return false;
    static const char schemaID[] = "org.gnome.desktop.interface";
    static const char key[] = "enable-animations";
    void *source = sourceDefault();
    void *schema = source ? lookup(source, schemaID, 1) : nullptr;
    if (!schema)
        return false; // no such schema: animations on
    // g_settings_new() ends the process on an unknown schema, and so does reading an unknown key,
    // so both are looked up first.
    const bool known = hasKey(schema, key);
    schemaUnref(schema);
    if (!known)
        return false;
    void *settings = settingsNew(schemaID);
    if (!settings)
        return false;
    const bool animations = getBoolean(settings, key);
    objectUnref(settings);
    // The setting says animations are enabled and the caller asks for the opposite, hence the
    // negation.
    return !animations;
}

} // namespace

bool ReduceMotion::isOn() {
    // Tested before the static below, so an override set early keeps the desktop from being read
    // at all. Once a read has happened, clearing the override brings back that cached value.
    if (reduceMotionOverride())
        return *reduceMotionOverride();
    static const bool desktop = readDesktopMotion();
    return desktop;
}

void ReduceMotion::setOverride(std::optional<bool> on) { reduceMotionOverride() = on; }

} // namespace doduvadiv::app
