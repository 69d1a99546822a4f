// txt-import: reading a 20 MB GBK book of 3,000 chapters into chapters and storing it, as the import page does
// (off the event loop, which keeps turning), against converting the same file to UTF-8 with iconv(3).
#include "bench_support.h"

#include "database/data_base.h"
#include "exchange/local_book.h"
#include "platform/data_protection.h"
#include "platform/folders.h"
#include "support/run_task.h"
#include "utils/background.h"

#include <iconv.h>
#include <QCoreApplication>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

namespace {

// The text is all two-byte GBK characters apart from digits, one space per heading and the line
// ends. A paragraph is 2 + 43 + 43 characters and a newline, so 177 bytes; 36 of them in each of
// 3,000 chapters, plus the headings, come to about 19.2 MB.
QByteArray book() {
    const QString sentence =
        QStringLiteral("晨雾还没散开，他把旧信折好放进袖中，故事便从这里开始。灯火一盏一盏亮起，远处传来钟声。");
    QString text;
    for (int c = 1; c <= 3000; ++c) {
        text += QStringLiteral("第%1章 风起云涌之时\n").arg(c);
        for (int p = 0; p < 36; ++p) text += QStringLiteral("　　") + sentence + sentence + u'\n';
    }
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

double iconvMs(const QByteArray& bytes) {
    return Bench::medianMs(5, [&] {
        iconv_t convert = iconv_open("UTF-8", "GBK");
        // Twice the input is room enough: GBK's two-byte characters take three bytes in UTF-8 and
        // ASCII stays at one, so one iconv call can take the whole text.
        QByteArray out(bytes.size() * 2, '\0');
        // iconv moves both pointers and counts down both lengths, so each run sets them up afresh.
        char* in = const_cast<char*>(bytes.constData());
        size_t inLeft = size_t(bytes.size());
        char* outPtr = out.data();
        size_t outLeft = size_t(out.size());
        iconv(convert, &in, &inLeft, &outPtr, &outLeft);
        iconv_close(convert);
    });
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const Folders::Override folders(folder.path());
    DataProtection::setKeyringEnabled(false);
    runTask(DataBaseUtils::init());
    const QByteArray bytes = book();
    const QString path = folder.filePath(QStringLiteral("book.txt"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.close();

    Bench::LongestPause pause(5);  // while the import runs
    const double importMs = Bench::medianMs(3, [&] {
        pause.start();
        // Parsing runs in the background while runTask waits for it here. The path is captured by
        // value, so the job holds no reference to this frame.
        LocalBook parsed = runTask(inBackground([path] { return LocalBooks::parseText(path); }), 120000);
        // A wrong split would time different work, so it ends the benchmark instead of giving a
        // figure.
        if (parsed.work.chapterList().size() != 3000)
            throw std::runtime_error("the book did not split into 3000 chapters");
        runTask(LocalBooks::store(std::move(parsed)), 120000);
        pause.stop();
    });
    // The baseline converts the bytes already in memory; the import's time also includes reading
    // the file and storing the chapters.
    const double baseline = iconvMs(bytes);
    std::fprintf(stderr, "txt-import: %.1f MB, the event loop's longest pause %.0f ms\n", bytes.size() / 1e6,
                 pause.longestMs());
    DataBaseUtils::setDatabase(nullptr);
    return Bench::report("txt-import", importMs / baseline, 10, importMs, baseline);
}
