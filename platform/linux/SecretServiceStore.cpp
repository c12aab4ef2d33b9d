/*
 * Keeps byte values in the desktop keyring, each found by its service and account strings. The
 * three operations share schema() for matching and describe() for turning a GError into text. They
 * keep no state between calls, and each blocks its thread until the keyring answers. The error
 * string is optional and is set only on failure.
 */
#include "SecretServiceStore.h"

#include <libsecret/secret.h>

namespace doduvadiv::platform {

namespace {
const SecretSchema *schema() {
    // Items are matched by their attributes alone, whatever schema name wrote them.
    static const SecretSchema s = {"app.doduvadiv.Doduvadiv.Secret",
                                   SECRET_SCHEMA_DONT_MATCH_NAME,
                                   {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

// Takes ownership of the error and frees it, so callers must not touch it afterwards.
QString describe(GError *error) {
    const QString text = QStringLiteral("The system keyring (Secret Service) is not available: ")
                         + QString::fromUtf8(error && error->message ? error->message : "unknown error");
    if (error)
        g_error_free(error);
    return text;
}
} // namespace

// An empty result means either a failure or no such item; only a failure sets the error string.
std::optional<QByteArray> SecretServiceStore::read(const QString &service, const QString &account, QString *error) {
    // Named locals keep the UTF-8 bytes alive while libsecret reads the raw pointers.
    const QByteArray s = service.toUtf8(), a = account.toUtf8();
    GError *gerror = nullptr;
    SecretValue *value = secret_password_lookup_binary_sync(schema(), nullptr, &gerror, "service", s.constData(),
                                                            "account", a.constData(), nullptr);
    if (gerror) {
        // Called even when the caller wants no text, because it also frees the GError.
        const QString text = describe(gerror);
        if (error)
            *error = text;
        return std::nullopt;
    }
    if (!value)
        return std::nullopt;
    gsize length = 0;
    const gchar *data = secret_value_get(value, &length);
    // Copies by length before the unref below releases the data, so zero bytes inside the value
    // survive.
    QByteArray bytes(data, qsizetype(length));
    secret_value_unref(value);
    return bytes;
}

bool SecretServiceStore::remove(const QString &service, const QString &account, QString *error) {
    const QByteArray s = service.toUtf8(), a = account.toUtf8();
    GError *gerror = nullptr;
    // The return value only tells whether something was deleted, so removing an item that does not
    // exist counts as success.
    secret_password_clear_sync(schema(), nullptr, &gerror, "service", s.constData(), "account", a.constData(), nullptr);
    if (gerror) {
        const QString text = describe(gerror);
        if (error)
            *error = text;
        return false;
    }
    return true;
}

bool SecretServiceStore::write(const QString &service, const QString &account, const QByteArray &value,
                               const QString &label, QString *error) {
    const QByteArray s = service.toUtf8(), a = account.toUtf8(), l = label.toUtf8();
    SecretValue *secret = secret_value_new(value.constData(), gssize(value.size()), "text/plain");
    GError *gerror = nullptr;
    // An item with the same service and account is replaced, so writing again updates it.
    const gboolean ok = secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, l.constData(), secret,
                                                          nullptr, &gerror, "service", s.constData(), "account",
                                                          a.constData(), nullptr);
    secret_value_unref(secret);
    if (!ok || gerror) {
        // A refusal can come without a GError, and then gets a text of its own.
        const QString text = gerror ? describe(gerror) : QStringLiteral("The system keyring refused to store the item");
        if (error)
            *error = text;
        return false;
    }
    return true;
}

} // namespace doduvadiv::platform
