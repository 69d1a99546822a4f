// The sample site as a program of its own, for the demo and for trying rules by hand:
//   sample_site [port]
// It prints the address and the rules' import link, and serves until it is ended.
#include "sample_site.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SampleSite site;
    site.start(argc > 1 ? std::atoi(argv[1]) : 0);
    std::printf("%s\n%s\n", qPrintable(site.url(QStringLiteral("/"))), qPrintable(site.importLink()));
    std::fflush(stdout);
    return app.exec();
}
