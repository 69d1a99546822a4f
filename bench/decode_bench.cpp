// Decoding 10 MB of GBK text against the system's iconv(3) on the same bytes.
#include "bench_support.h"
#include "utils/decode_body.h"
#include "utils/gb_table.h"

#include <iconv.h>
#include <QString>
#include <vector>

int main() {
    // Novel-like text: mostly two-byte codes, with ASCII line breaks and punctuation.
    QByteArray gbk;
    gbk.reserve(10 << 20);
    unsigned seed = 7;
    while (gbk.size() < (10 << 20)) {
        seed = seed * 1103515245 + 12345;
        if (seed % 40 == 0) {
            gbk.append("\r\n");
            continue;
        }
        gbk.append(char(0xB0 + (seed >> 8) % 0x47));  // rows B0-F6: the common characters; D7FA-D7FE are unassigned
        gbk.append(char(0xA1 + (seed >> 16) % 0x59));
    }
    GbTable::codes();  // built once per process, outside the measurement

    const DecodeBody decoder;
    const std::optional<QString> contentType = QStringLiteral("text/html; charset=gbk");
    qsizetype ours = 0;
    const double measured = Bench::medianMs(9, [&] { ours = decoder.decode(gbk, contentType).size(); });

    std::vector<char> out(size_t(gbk.size()) * 2);
    iconv_t converter = iconv_open("UTF-16LE", "GBK");
    size_t theirs = 0;
    const double baseline = Bench::medianMs(9, [&] {
        char* in = gbk.data();
        char* outPtr = out.data();
        size_t inLeft = size_t(gbk.size()), outLeft = out.size();
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        iconv(converter, &in, &inLeft, &outPtr, &outLeft);
        theirs = (out.size() - outLeft) / 2;
    });
    iconv_close(converter);
    if (qsizetype(theirs) != ours)
        std::fprintf(stderr, "decode: %zu characters against %lld\n", theirs, (long long)ours);
    return Bench::report("decode", measured / baseline, 1, measured, baseline);
}
