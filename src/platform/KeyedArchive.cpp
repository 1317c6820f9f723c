/*
 * Pulls one string out of a keyed archive by following a reference: the entry under "$top" gives
 * an index into "$objects", and the object there is the text or a dictionary wrapping it. With
 * "$top" {"k": UID 2} and "$objects" ["$null", "a", "b"], the key "k" yields "b". Node types are
 * checked before values are read, and a mismatch ends in nullopt.
 */
#include "platform/KeyedArchive.h"

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>

namespace {

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};

// Accepts a null node, so the result of a failed dictionary lookup can be passed straight in.
std::optional<QString> stringValue(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    char* value = nullptr;
    plist_get_string_val(node, &value);
    if (!value)
        return std::nullopt;
    QString text = QString::fromUtf8(value);
    // libplist hands out an allocated copy, which the caller has to release.
    std::free(value);
    return text;
}

// An object reference: a UID in binary archives; in XML, a dictionary holding only "CF$UID".
std::optional<uint64_t> objectIndex(plist_t node)
{
    if (!node)
        return std::nullopt;
    uint64_t index = 0;
    if (plist_get_node_type(node) == PLIST_UID) {
        plist_get_uid_val(node, &index);
        return index;
    }
    if (plist_get_node_type(node) != PLIST_DICT || plist_dict_get_size(node) != 1)
        return std::nullopt;
    plist_t value = plist_dict_get_item(node, "CF$UID");
    if (!value || plist_get_node_type(value) != PLIST_UINT)
        return std::nullopt;
    plist_get_uint_val(value, &index);
    return index;
}

} // namespace

std::optional<QString> KeyedArchive::text(const QByteArray& archive, const QString& key)
{
    if (archive.isEmpty() || archive.size() > std::numeric_limits<int>::max())
        return std::nullopt;
    plist_t parsed = nullptr;
    plist_from_memory(archive.constData(), static_cast<uint32_t>(archive.size()), &parsed);
    // Owns the whole tree; the nodes fetched below are borrowed from it and must not be freed
    // separately.
    const std::unique_ptr<void, PlistFree> root(parsed);
    if (!parsed || plist_get_node_type(parsed) != PLIST_DICT)
        return std::nullopt;
    const std::optional<QString> archiver = stringValue(plist_dict_get_item(parsed, "$archiver"));
    if (archiver != QStringLiteral("NSKeyedArchiver"))
        return std::nullopt;
    plist_t top = plist_dict_get_item(parsed, "$top");
    plist_t objects = plist_dict_get_item(parsed, "$objects");
    if (!top || plist_get_node_type(top) != PLIST_DICT || !objects || plist_get_node_type(objects) != PLIST_ARRAY)
        return std::nullopt;
    const std::optional<uint64_t> uid = objectIndex(plist_dict_get_item(top, key.toUtf8().constData()));
    if (!uid)
        return std::nullopt;
    // Without the zero check an archived nil would come back as the text "$null"; the upper bound
    // also keeps the cast to uint32_t lossless.
    const uint64_t index = *uid;
    // Object 0 is the archive's "$null".
    if (index == 0 || index >= plist_array_get_size(objects))
        return std::nullopt;
    plist_t object = plist_array_get_item(objects, static_cast<uint32_t>(index));
    if (object && plist_get_node_type(object) == PLIST_DICT)
        return stringValue(plist_dict_get_item(object, "NS.string")); // a mutable string's form
    return stringValue(object);
}
