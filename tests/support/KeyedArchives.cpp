/*
 * Fills an XML template to make a keyed archive, and gets the binary form by having libplist parse
 * that XML and write it out again. Objects refer to each other by index in the $objects array, so
 * the order of its entries matters.
 */
#include "support/KeyedArchives.h"

#include <plist/plist.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

QByteArray KeyedArchives::xml(const QString& key, const QString& text, bool mutableString)
{
    // A plain string is entry 1 itself; a mutable one is a dictionary there whose $class points to
    // entry 2, the class description below.
    const QString object = mutableString ? u"<dict><key>$class</key><dict><key>CF$UID</key><integer>2</integer></dict>"
                                           "<key>NS.string</key><string>%1</string></dict>"_s.arg(escaped(text))
                                         : u"<string>%1</string>"_s.arg(escaped(text));
    const QString classes = mutableString
        ? u"<dict><key>$classes</key><array><string>NSMutableString</string><string>NSString</string>"
          "<string>NSObject</string></array><key>$classname</key><string>NSMutableString</string></dict>"_s
        : QString();
    // One arg call fills all three places in a single pass, so a text holding "%2" stays as it is.
    return (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\"><dict>"
            "<key>$archiver</key><string>NSKeyedArchiver</string>"
            "<key>$objects</key><array><string>$null</string>%1%2</array>"
            "<key>$top</key><dict><key>%3</key><dict><key>CF$UID</key><integer>1</integer></dict></dict>"
            "<key>$version</key><integer>100000</integer>"
            "</dict></plist>\n"_s.arg(object, classes, escaped(key)))
        .toUtf8();
}

QByteArray KeyedArchives::binary(const QString& key, const QString& text)
{
    const QByteArray source = xml(key, text);
    plist_t root = nullptr;
    plist_from_xml(source.constData(), uint32_t(source.size()), &root);
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    // Copies the bytes, as libplist's buffer is freed next.
    QByteArray out(bytes, qsizetype(length));
    std::free(bytes);
    plist_free(root);
    return out;
}
