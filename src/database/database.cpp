/*
 * Runs the SQLite side of the store: reads use a connection on the calling thread, while writes
 * are queued to one writer thread with its own connection. The writer gives each job a
 * transaction, commits or rolls back, then posts finish() to the database's thread, which emits
 * changed() for touched collections and resumes the waiting coroutine. A record is a row with a
 * head and its index columns, plus a row in a second table when it has deferred data. Opening
 * creates the tables and matches stored property lists with the program's before the writer
 * starts.
 */
#include "database/database.h"

#include <sqlite3.h>
#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace Store {

namespace {

// The reason of the connection's last failure; a full disk (or a library at its largest) in the user's words.
std::string reasonOf(sqlite3* db, const char* message) {
    // The low byte of an extended code is its primary code: 778 & 0xff = 10, an I/O error. The
    // mask lets the comparison hold whichever kind the connection reports.
    if (db && (sqlite3_extended_errcode(db) & 0xff) == SQLITE_FULL) return "磁盘已满";
    return message ? message : "unknown";
}

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw StoreError(what + ": " + (db ? reasonOf(db, sqlite3_errmsg(db)) : "no connection"));
}

void exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        // SQLite allocated the message, so its text is copied before the buffer is freed and the
        // exception leaves.
        const std::string text = reasonOf(db, message);
        sqlite3_free(message);
        throw StoreError("数据库操作失败: " + text);
    }
}

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// Deferred values live in a table of their own, so that the records' table stays
// dense and a listing read never pages through them.
std::string deferredTable(const std::string& name) { return quoted(name + "$deferred"); }

sqlite3* openConnection(const QString& path) {
    sqlite3* db = nullptr;
    // NOMUTEX leaves out SQLite's own locking, so two threads must not use one connection at the
    // same time.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can hand back a connection even when opening fails. Its message belongs to it and
        // is copied before the close.
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw StoreError("无法打开数据库 " + path.toStdString() + ": " + message);
    }
    // A lock held by another connection is waited for up to 10 seconds before the statement fails
    // as busy.
    sqlite3_busy_timeout(db, 10000);
    sqlite3_extended_result_codes(db, 1);
    return db;
}

std::string joined(const std::vector<std::string_view>& names) {
    std::string text;
    for (const auto& name : names) {
        if (!text.empty()) text += ',';
        text += name;
    }
    return text;
}

}  // namespace

namespace {
// The innermost reader of this thread. Readers nest by remembering the previous one, so each must
// be destroyed on the thread that made it, in reverse order of creation.
thread_local BackgroundReader* currentReader = nullptr;
}  // namespace

BackgroundReader::BackgroundReader(const Database& database) : _database(&database), _previous(currentReader) {
    const int rc = sqlite3_open_v2(database.path().toUtf8().constData(), &_connection,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = _connection ? sqlite3_errmsg(_connection) : "out of memory";
        // A throwing constructor gets no destructor call, so the connection is closed by hand. The
        // thread's current reader and the database's count are still untouched here.
        sqlite3_close(_connection);
        throw StoreError("无法打开数据库: " + message);
    }
    sqlite3_busy_timeout(_connection, 10000);
    currentReader = this;
    const std::lock_guard lock(database._readersLock);
    ++database._readers;
}

BackgroundReader::~BackgroundReader() {
    currentReader = _previous;
    // Closed before the count falls, so that the database's destructor, which waits for zero, goes
    // on with no reader's connection open. The notification is sent under the lock, which keeps
    // that destructor from destroying the condition variable during the call.
    sqlite3_close(_connection);
    const std::lock_guard lock(_database->_readersLock);
    if (--_database->_readers == 0) _database->_readersGone.notify_all();
}

// A reader that belongs to another database is passed over. Without a matching reader the caller
// shares _read, which must not be used from two threads at once.
sqlite3* Database::readConnection() const {
    if (currentReader && currentReader->database() == this) return currentReader->connection();
    return _read;
}

std::vector<ByteReader> splitDeferred(QByteArrayView bytes) {
    // Each slot is one tagged value; step over each to find where the next begins.
    std::vector<ByteReader> slots;
    const char* base = bytes.data();
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        ByteReader walk(base + offset, bytes.size() - offset);
        walk.skip(walk.tag());
        // What the walk consumed is the value's length. With 12 bytes and a first value of 5, 7
        // remain after the skip, so the length is 12 - 0 - 7 = 5 and the next slot starts at
        // offset 5.
        const qsizetype length = bytes.size() - offset - walk.remaining();
        slots.emplace_back(base + offset, length);
        offset += length;
    }
    return slots;
}

// ---- statements ----

Statement::Statement(sqlite3* db, const std::string& sql) : _db(db) {
    // A failed prepare leaves the statement null, so the throw from this constructor leaves
    // nothing to finalize.
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &_statement, nullptr) != SQLITE_OK)
        fail(db, "数据库语句无效");
}

Statement::~Statement() { sqlite3_finalize(_statement); }

Statement& Statement::bind(int index, std::int64_t value) {
    sqlite3_bind_int64(_statement, index, value);
    return *this;
}

// A null string becomes SQL NULL, while an empty one that is not null is stored as empty text. The
// size is in bytes, two per UTF-16 unit. SQLite copies the text, so a temporary may be passed.
Statement& Statement::bind(int index, const QString& text) {
    if (text.isNull()) {
        sqlite3_bind_null(_statement, index);
    } else {
        sqlite3_bind_text16(_statement, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
    }
    return *this;
}

// The bytes are not copied: they must stay alive and unchanged until the statement has run. A view
// without data binds NULL, but an empty view with a data pointer binds a blob of length zero.
Statement& Statement::bind(int index, QByteArrayView blob) {
    if (blob.data() == nullptr)
        sqlite3_bind_null(_statement, index);
    else
        sqlite3_bind_blob64(_statement, index, blob.data(), sqlite3_uint64(blob.size()), SQLITE_STATIC);
    return *this;
}

// True while a row is ready to be read, false once the statement has finished; anything else
// throws, including a lock that outlasted the busy timeout.
bool Statement::step() {
    const int rc = sqlite3_step(_statement);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(_db, "数据库读写失败");
}

void Statement::run() {
    while (step()) {
    }
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(_statement, column); }

// The view points into SQLite's memory and ends with the next step or the statement's end, so
// callers that keep the bytes copy them. The blob is fetched before its size, the order in which
// SQLite keeps the two consistent.
QByteArrayView Statement::blob(int column) const {
    const void* data = sqlite3_column_blob(_statement, column);
    const int size = sqlite3_column_bytes(_statement, column);
    return {static_cast<const char*>(data), size};
}

bool Statement::isNull(int column) const { return sqlite3_column_type(_statement, column) == SQLITE_NULL; }

// ---- collections ----

CollectionBase::CollectionBase(Database* database, CollectionSpec spec) : _database(database), _spec(std::move(spec)) {}

std::int64_t CollectionBase::count() const {
    Statement query(_database->readConnection(), "SELECT count(*) FROM " + quoted(_spec.name));
    // An aggregate without grouping yields one row even for an empty table, so the result needs no
    // check.
    query.step();
    return query.integer(0);
}

std::vector<std::int64_t> CollectionBase::ids() const {
    Statement query(_database->readConnection(), "SELECT id FROM " + quoted(_spec.name) + " ORDER BY id");
    std::vector<std::int64_t> out;
    while (query.step()) out.push_back(query.integer(0));
    return out;
}

// With now set, fn runs once inside this call, before the connection exists. The connection ends
// when context is destroyed.
QMetaObject::Connection CollectionBase::watch(QObject* context, std::function<void()> fn, bool now) {
    if (now) fn();
    return connect(this, &CollectionBase::changed, context, std::move(fn));
}

// The left join keeps a record that has no deferred row; its second array is then empty. No value
// means that the record itself is missing.
std::optional<std::pair<QByteArray, QByteArray>> CollectionBase::rowById(std::int64_t id) const {
    Statement query(_database->readConnection(), "SELECT r.head, d.data FROM " + quoted(_spec.name) + " r LEFT JOIN " +
                                                     deferredTable(_spec.name) + " d ON d.id = r.id WHERE r.id = ?");
    query.bind(1, id);
    if (!query.step()) return std::nullopt;
    return std::pair{query.blob(0).toByteArray(), query.blob(1).toByteArray()};
}

// The where text goes into the statement unchanged and must hold one placeholder exactly when
// argument carries a text or number. That value takes parameter 1, with limit and offset at 2 and
// 3; without it they are 1 and 2. SQLite reads a negative limit as no limit.
std::vector<CollectionBase::Row> CollectionBase::rows(const std::string& where, const Argument& argument,
                                                      std::int64_t limit, std::int64_t offset) const {
    std::string sql = "SELECT id, head FROM " + quoted(_spec.name);
    if (!where.empty()) sql += " WHERE " + where;
    sql += " ORDER BY id LIMIT ? OFFSET ?";
    Statement query(_database->readConnection(), sql);
    int index = 1;
    if (const auto* text = std::get_if<QString>(&argument))
        query.bind(index++, *text);
    else if (const auto* number = std::get_if<std::int64_t>(&argument))
        query.bind(index++, *number);
    query.bind(index++, limit);
    query.bind(index, offset);
    std::vector<Row> out;
    while (query.step()) out.push_back({query.integer(0), query.blob(1).toByteArray()});
    return out;
}

QByteArray CollectionBase::deferredOf(std::int64_t id) const {
    Statement query(_database->readConnection(), "SELECT data FROM " + deferredTable(_spec.name) + " WHERE id = ?");
    query.bind(1, id);
    // A missing record and a record without deferred data both give an empty array.
    if (!query.step()) return {};
    return query.blob(0).toByteArray();
}

// ---- write transactions ----

void WriteTransaction::putRow(const CollectionSpec& spec, std::int64_t id, const QByteArray& head,
                              const QByteArray& deferred, const std::vector<QString>& indexValues) {
    std::string columns = "id, head";
    std::string marks = "?, ?";
    for (const auto& column : spec.indexes) {
        columns += ", " + quoted("ix_" + column.field);
        marks += ", ?";
    }
    Statement insert(_db, "INSERT OR REPLACE INTO " + quoted(spec.name) + " (" + columns + ") VALUES (" + marks + ")");
    insert.bind(1, id).bind(2, QByteArrayView(head));
    // Parameters 1 and 2 are the id and head, so index value i goes to 3 + i. The values must come
    // in the order of spec.indexes, which set the column order above.
    for (size_t i = 0; i < indexValues.size(); ++i) insert.bind(int(3 + i), indexValues[i]);
    insert.run();
    // A replaced record may have had deferred data; without this deletion the old value would be
    // joined to the new head.
    if (deferred.isEmpty()) {
        Statement(_db, "DELETE FROM " + deferredTable(spec.name) + " WHERE id = ?").bind(1, id).run();
    } else {
        Statement(_db, "INSERT OR REPLACE INTO " + deferredTable(spec.name) + " (id, data) VALUES (?, ?)")
            .bind(1, id)
            .bind(2, QByteArrayView(deferred))
            .run();
    }
    _touched.insert(spec.name);
}

bool WriteTransaction::removeRow(const CollectionSpec& spec, std::int64_t id) {
    Statement remove(_db, "DELETE FROM " + quoted(spec.name) + " WHERE id = ?");
    remove.bind(1, id).run();
    // Read before the second deletion, which would replace the change count. Only a row that
    // really went marks the collection as touched.
    const bool removed = sqlite3_changes(_db) > 0;
    Statement(_db, "DELETE FROM " + deferredTable(spec.name) + " WHERE id = ?").bind(1, id).run();
    if (removed) _touched.insert(spec.name);
    return removed;
}

std::optional<std::pair<QByteArray, QByteArray>> WriteTransaction::rowById(const CollectionSpec& spec,
                                                                           std::int64_t id) {
    Statement query(_db, "SELECT r.head, d.data FROM " + quoted(spec.name) + " r LEFT JOIN " +
                             deferredTable(spec.name) + " d ON d.id = r.id WHERE r.id = ?");
    query.bind(1, id);
    if (!query.step()) return std::nullopt;
    return std::pair{query.blob(0).toByteArray(), query.blob(1).toByteArray()};
}

void WriteTransaction::clearRows(const CollectionSpec& spec) {
    Statement(_db, "DELETE FROM " + quoted(spec.name)).run();
    Statement(_db, "DELETE FROM " + deferredTable(spec.name)).run();
    _touched.insert(spec.name);
}

// Visits the rows in ascending id order. The bytes handed to fn are valid during that call only,
// because the next step reuses them.
void WriteTransaction::forEachRow(const CollectionSpec& spec,
                                  const std::function<void(std::int64_t, QByteArrayView)>& fn) {
    Statement query(_db, "SELECT id, head FROM " + quoted(spec.name) + " ORDER BY id");
    while (query.step()) fn(query.integer(0), query.blob(1));
}

// ---- the database ----

struct Database::Writer {
    sqlite3* connection = nullptr;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<Pending>> queue;
    bool stopping = false;
};

std::unique_ptr<Database> Database::open(const QString& folder, const QString& name,
                                         const std::vector<std::function<void(Database&)>>& collections) {
    std::unique_ptr<Database> database(new Database());
    // Collections are registered before the files open because createTables() walks them to learn
    // which tables, indexes and schemas are needed.
    for (const auto& add : collections) add(*database);
    database->openFiles(folder, name);
    return database;
}

void Database::openFiles(const QString& folder, const QString& name) {
    if (!QDir().mkpath(folder)) throw StoreError("无法创建数据库目录 " + folder.toStdString());
    _path = QDir(folder).filePath(name + QStringLiteral(".sqlite"));
    _read = openConnection(_path);
    // A file that is no database fails here, before anything is written to it.
    try {
        // Opening alone does not read the file's content; this first query does, and so reveals a
        // file of another format.
        Statement probe(_read, "SELECT count(*) FROM sqlite_schema");
        probe.step();
    } catch (const StoreError& error) {
        sqlite3_close(_read);
        // The caller's pointer destroys the database after this throw, and its destructor closes
        // _read again, which does nothing for null.
        _read = nullptr;
        throw StoreError("数据库文件已损坏, 未作任何改动: " + _path.toStdString() + " (" + error.what() + ")");
    }
    // The journal mode is kept in the file, but the synchronous setting belongs to one connection
    // and is therefore set on the writer's too.
    exec(_read, "PRAGMA journal_mode=WAL");
    exec(_read, "PRAGMA synchronous=NORMAL");
    createTables();

    _writer = std::make_unique<Writer>();
    _writer->connection = openConnection(_path);
    exec(_writer->connection, "PRAGMA synchronous=NORMAL");
    // The writer checkpoints itself once a transaction has been answered (see writerLoop),
    // so that copying the log into the file never delays the caller of a write.
    exec(_writer->connection, "PRAGMA wal_autocheckpoint=0");
    // Started last, when the tables exist and the connection is set up, since the thread uses both
    // without further checks.
    _writer->thread = std::thread([this] { writerLoop(); });
}

// Brings tables, indexes and property lists up to date in one transaction, so a failure leaves the
// file's schema as it was. The lists matter because stored records are read by property position:
// a list that differs from the program's needs a layout that translates positions.
void Database::createTables() {
    exec(_read, "BEGIN IMMEDIATE");
    try {
        exec(_read,
             "CREATE TABLE IF NOT EXISTS _schemas (name TEXT PRIMARY KEY, id INTEGER NOT NULL, "
             "properties TEXT NOT NULL)");
        for (const auto& [name, collection] : _collections) {
            const auto& spec = collection->spec();
            // An index on siteId gives the record table the columns id, ix_siteId and head, and an
            // index over ix_siteId.
            std::string columns = "id INTEGER PRIMARY KEY";
            for (const auto& index : spec.indexes) columns += ", " + quoted("ix_" + index.field) + " TEXT";
            columns += ", head BLOB NOT NULL";
            exec(_read, "CREATE TABLE IF NOT EXISTS " + quoted(name) + " (" + columns + ")");
            exec(_read,
                 "CREATE TABLE IF NOT EXISTS " + deferredTable(name) + " (id INTEGER PRIMARY KEY, data BLOB NOT NULL)");
            for (const auto& index : spec.indexes)
                exec(_read, "CREATE INDEX IF NOT EXISTS " + quoted(name + "_" + index.field) + " ON " + quoted(name) +
                                " (" + quoted("ix_" + index.field) + ")");
            for (const auto& [schema, properties] : spec.schemas) {
                const std::string wanted = joined(properties);
                const auto target = layoutTargets().find(schema);
                const auto use = [&](const StoredLayout* layout) {
                    if (target != layoutTargets().end()) target->second->store(layout);
                };
                Statement known(_read, "SELECT properties FROM _schemas WHERE name = ?");
                known.bind(1, QString::fromStdString(schema));
                if (known.step()) {
                    const auto stored = known.blob(0);
                    const std::string text(stored.data(), size_t(stored.size()));
                    // The order counts as well as the names: "a,b" and "b,a" differ and lead to a
                    // layout.
                    if (text == wanted) {
                        use(nullptr);
                        continue;
                    }
                    // Another version's list: read by name, and the program's new properties go at its end, so
                    // that the records stored before read them as null.
                    std::vector<std::string> order;
                    for (const auto& name : QString::fromStdString(text).split(u',', Qt::SkipEmptyParts))
                        order.push_back(name.toStdString());
                    for (const auto& name : properties)
                        if (std::find(order.begin(), order.end(), name) == order.end()) order.emplace_back(name);
                    auto layout = std::make_unique<StoredLayout>();
                    for (const auto& name : order) {
                        const auto at = std::find(properties.begin(), properties.end(), name);
                        // Each stored position gets the program's position, or -1 for a property
                        // the program lacks. Stored "a,b,c" and program "a,c,d" give the order
                        // a,b,c,d and the ordinals 0,-1,1,2.
                        layout->programOrdinal.push_back(at == properties.end() ? -1 : int(at - properties.begin()));
                    }
                    std::vector<std::string_view> views(order.begin(), order.end());
                    Statement change(_read, "UPDATE _schemas SET properties = ? WHERE name = ?");
                    // The extended list is stored, so the next start begins from a,b,c,d and the
                    // positions of older records stay valid.
                    change.bind(1, QString::fromStdString(joined(views))).bind(2, QString::fromStdString(schema)).run();
                    use(layout.get());
                    if (layout->hasUnknown()) layoutsWithUnknown.fetch_add(1);
                    // The schema's target holds a plain pointer, so the layout is kept here until
                    // the destructor has withdrawn it.
                    if (target != layoutTargets().end()) _layouts.emplace_back(target->second, std::move(layout));
                    continue;
                }
                Statement insert(_read, "INSERT INTO _schemas (name, id, properties) VALUES (?, ?, ?)");
                insert.bind(1, QString::fromStdString(schema))
                    .bind(2, schemaIdHash(QByteArrayView(schema.data(), qsizetype(schema.size()))))
                    .bind(3, QString::fromStdString(wanted))
                    .run();
                use(nullptr);
            }
        }
        exec(_read, "COMMIT");
    } catch (...) {
        // Called directly because exec() would throw if the rollback failed and hide the first
        // error.
        sqlite3_exec(_read, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Readers finish first, then the writer, and only then do the connections close. If opening failed
// early there may be no writer, or one whose thread never started, and both cases are passed over.
Database::~Database() {
    {
        // A backup that reads beside the event loop may still be at work when the library closes.
        std::unique_lock lock(_readersLock);
        _readersGone.wait(lock, [this] { return _readers == 0; });
    }
    if (_writer) {
        {
            const std::lock_guard lock(_writer->mutex);
            // Set under the lock so that the writer cannot miss it between testing its condition
            // and going to sleep. Jobs already queued still run before the thread ends.
            _writer->stopping = true;
        }
        _writer->wake.notify_all();
        if (_writer->thread.joinable()) _writer->thread.join();
        sqlite3_close(_writer->connection);
    }
    _collections.clear();
    sqlite3_close(_read);
    // The schemas read by the program's own order again once this library is gone.
    for (const auto& [target, layout] : _layouts) {
        const StoredLayout* mine = layout.get();
        // The target is cleared only if it still holds this database's layout, since another
        // database may have set its own. The local copy is needed because a failed exchange
        // overwrites it.
        target->compare_exchange_strong(mine, nullptr);
        if (layout->hasUnknown()) layoutsWithUnknown.fetch_sub(1);
    }
}

// Jobs run in the order in which they are queued here.
void Database::enqueue(std::shared_ptr<Pending> pending) {
    {
        const std::lock_guard lock(_writer->mutex);
        _writer->queue.push_back(std::move(pending));
    }
    _writer->wake.notify_one();
}

void Database::writerLoop() {
    for (;;) {
        std::shared_ptr<Pending> pending;
        {
            std::unique_lock lock(_writer->mutex);
            _writer->wake.wait(lock, [this] { return _writer->stopping || !_writer->queue.empty(); });
            if (_writer->queue.empty()) return;  // stopping, and nothing is left to do
            pending = std::move(_writer->queue.front());
            _writer->queue.pop_front();
        }
        sqlite3* db = _writer->connection;
        try {
            // Takes the write lock at once, so a lock that cannot be had fails before the job has
            // run.
            exec(db, "BEGIN IMMEDIATE");
            WriteTransaction tx(*this, db);
            try {
                pending->job(tx);
                exec(db, "COMMIT");
                // Recorded after the commit, so a failed job names no collections and finish()
                // announces no change.
                pending->touched = tx.touched();
            } catch (...) {
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
        } catch (...) {
            // The exception stays with the pending write instead of ending the thread; the next
            // job runs as usual.
            pending->error = std::current_exception();
        }
        // Queued to the thread the database lives in, so that signals and coroutines do not run on
        // the writer. The captured shared pointer keeps the write alive until then.
        QMetaObject::invokeMethod(this, [this, pending] { finish(pending); }, Qt::QueuedConnection);
        // Copies committed pages into the database file while nothing waits; readers are never blocked.
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
}

// Runs after success and failure alike. Watchers on this thread are called before the coroutine
// resumes, so they have seen the change by the time the writer's caller goes on.
void Database::finish(const std::shared_ptr<Pending>& pending) {
    for (const auto& name : pending->touched) {
        const auto found = _collections.find(name);
        if (found != _collections.end()) Q_EMIT found->second->changed();
    }
    // The handle is empty when no coroutine waits for this write.
    if (pending->resume) pending->resume.resume();
}

}  // namespace Store
