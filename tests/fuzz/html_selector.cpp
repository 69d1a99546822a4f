// HTML with CSS selectors and XPath, through the companion library as pages are read: the first line is
// the selector, the rest the page.
#include "companion/rust_api.h"
#include "companion/rust_lib.h"

#include "fuzz_support.h"
#include "support/run_task.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::application();
    static const bool companion = (runTask(RustLib::instance().init()), true);
    (void)companion;
    const auto [selector, page] = Fuzz::split(Fuzz::bytes(data, size));
    const QString html = QString::fromUtf8(page);
    const int css = RustApi::cssCreateParser(html);
    try {
        (void)RustApi::cssGetElements(css, selector);
    } catch (const std::exception&) {  // a selector the library refuses
    }
    RustApi::cssRemoveParser(css);
    const int xpath = RustApi::xpathCreateParser(html);
    try {
        (void)RustApi::xpathGetElements(xpath, selector);
    } catch (const std::exception&) {
    }
    RustApi::xpathRemoveParser(xpath);
    return 0;
}
