// A monospaced text view and editor that colours JSON, HTML and JavaScript. Huge texts stay smooth: lines
// longer than a cap are shown in pieces, the text enters in slices between event-loop turns, and only the
// lines on screen are coloured.
#pragma once
#include <QPlainTextEdit>
#include <QTimer>

enum class CodeLanguage { Plain, Json, Html, JavaScript };

class CodeEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    // Longer lines are shown as several, and read back as one.
    static constexpr int maxLineLength = 2000;
    // Characters that enter the document in one turn of the event loop.
    static constexpr int sliceLength = 256 * 1024;

    explicit CodeEditor(CodeLanguage language = CodeLanguage::Plain, QWidget* parent = nullptr);

    CodeLanguage language() const { return _language; }
    void setLanguage(CodeLanguage language);

    // Replaces the text; a long one arrives over several turns (isLoading meanwhile), not undoable.
    void setText(const QString& text);
    // The text as set, or as edited; long lines joined again.
    QString text() const;
    bool isLoading() const { return _pending < _pieces.size(); }

    // What the colouring and the loading have done so far: a measure of work, not of time.
    qint64 colouredCharacters() const { return _coloured; }
    int largestSlice() const { return _largestSlice; }

Q_SIGNALS:
    void loaded();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Piece {
        qsizetype start;
        qsizetype length;
        bool continuation;  // the rest of a line cut at maxLineLength
    };
    void insertSlice();
    void colourVisible();
    void scheduleColouring();
    void recolourAll();

    CodeLanguage _language;
    QString _source;
    std::vector<Piece> _pieces;
    size_t _pending = 0;
    int _loadedRevision = -1;  // the document revision right after loading; later ones are edits
    int _colourEpoch = 0;      // bumped when every block must be coloured anew
    qint64 _coloured = 0;
    int _largestSlice = 0;
    QTimer _slices;
    QTimer _colouring;
};
