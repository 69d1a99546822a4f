// A stand-in for the companion library's selection: the markup is lines, and the rule "li" selects the
// text inside <li>…</li> on each line. It counts parsers, so that tests can see every one removed.
#pragma once
#include "api/selector_engine.h"

#include <map>
#include <memory>

class LineSelector : public SelectorEngine {
public:
    int createParser(Kind, const QString& markup) override {
        if (markup.contains(QStringLiteral("<broken"))) throw std::runtime_error("cannot parse");
        _documents[++_next] = markup;
        return _next;
    }
    QStringList select(Kind, int parser, const QString& rule) override {
        if (rule == u"!") throw std::runtime_error("bad selector");
        QStringList found;
        const QString open = u'<' + rule.trimmed() + u'>';
        const QString close = QStringLiteral("</") + rule.trimmed() + u'>';
        for (const QString& line : _documents.at(parser).split(u'\n')) {
            qsizetype from = 0;
            while ((from = line.indexOf(open, from)) >= 0) {
                const qsizetype start = from + open.size();
                const qsizetype end = line.indexOf(close, start);
                if (end < 0) break;
                found << line.mid(start, end - start);
                from = end;
            }
        }
        return found;
    }
    void removeParser(Kind, int parser) override { _documents.erase(parser); }

    size_t open() const { return _documents.size(); }

private:
    std::map<int, QString> _documents;
    int _next = 0;
};

// Installs a LineSelector while it lives.
struct SelectorInstall {
    SelectorInstall() : selector(new LineSelector) {
        SelectorEngine::install(std::unique_ptr<SelectorEngine>(selector));
    }
    ~SelectorInstall() { SelectorEngine::install(nullptr); }
    SelectorInstall(const SelectorInstall&) = delete;
    SelectorInstall& operator=(const SelectorInstall&) = delete;
    LineSelector* selector;
};
