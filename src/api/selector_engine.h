// CSS and XPath selection over parsed documents, which the companion library provides; start-up installs it.
#pragma once
#include <QString>
#include <QStringList>
#include <memory>

class SelectorEngine {
public:
    enum class Kind { Css, XPath };
    virtual ~SelectorEngine() = default;

    // Each parser is removed exactly once by its owner. All three may throw.
    virtual int createParser(Kind kind, const QString& markup) = 0;
    virtual QStringList select(Kind kind, int parser, const QString& rule) = 0;
    virtual void removeParser(Kind kind, int parser) = 0;

    static SelectorEngine& current();
    static std::unique_ptr<SelectorEngine> install(std::unique_ptr<SelectorEngine> engine);
};
