// The fonts of the font folder, which the reader offers beside its default font. A stored font is named by
// its file name; once loaded, that name stands for the font's own family.
#pragma once
#include <QStringList>

namespace ReaderFonts {

// "korvi/font" in the documents folder, where imported fonts are copied.
QString folder();
// The file names of the fonts in the folder, in the order of their names.
QStringList available();

// Registers the font file `name` of the folder with the text engine, once. False when it is missing or no font.
bool load(const QString& name);
// Makes `name` the reader's font: the empty text for the default font, or a file of the folder, which is
// loaded first. A file that is no font changes nothing and gives false.
bool choose(const QString& name);

}  // namespace ReaderFonts
