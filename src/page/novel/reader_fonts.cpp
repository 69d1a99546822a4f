/*
 * Lets the reader use font files from a folder by their file names. load() registers a file with
 * Qt and enters its families as substitutes for the name, so a QFont made with the file name finds
 * them; choose() stores a name once it has loaded.
 */
#include "page/novel/reader_fonts.h"

#include "database/profile.h"
#include "platform/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>

namespace ReaderFonts {

QString folder() { return QDir(Folders::documents()).filePath(QStringLiteral("korvi/font")); }

// A folder that does not exist gives an empty list.
QStringList available() {
    QStringList names =
        QDir(folder()).entryList({QStringLiteral("*.ttf"), QStringLiteral("*.ttc"), QStringLiteral("*.otf"),
                                  QStringLiteral("*.TTF"), QStringLiteral("*.TTC"), QStringLiteral("*.OTF")},
                                 QDir::Files);
    names.sort(Qt::CaseInsensitive);
    return names;
}

bool load(const QString& name) {
    // Existing substitutes show that the name was loaded before, so the file is not registered
    // twice.
    if (!QFont::substitutes(name).isEmpty()) return true;
    // Only a file of the folder: a stored name never reaches elsewhere.
    const QString file = QFileInfo(name).fileName();
    // "../a.ttf" is cut to "a.ttf"; a name ending in a slash leaves nothing and is refused.
    if (file.isEmpty()) return false;
    const int id = QFontDatabase::addApplicationFont(QDir(folder()).filePath(file));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    // A file Qt cannot read as a font has no families.
    if (families.isEmpty()) return false;
    QFont::insertSubstitutions(name, families);
    return true;
}

// An empty name is stored without loading anything; when loading fails, the earlier choice stays.
bool choose(const QString& name) {
    if (!name.isEmpty() && !load(name)) return false;
    Profile::instance().setNovelFontFamily(name);
    return true;
}

}  // namespace ReaderFonts
