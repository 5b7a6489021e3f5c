#pragma once

#include "masterdata/MasterList.h"
#include "shell/core/DataChangedBus.h"
#include "shell/core/Errors.h"
#include "shell/core/StandardQuestions.h"
#include "shell/db/ColumnMap.h"
#include "shell/db/Database.h"
#include "shell/db/Transaction.h"

namespace qv {

// A refusal of one field's value: the edit window puts the focus on that
// field's control before the message is shown.
class FieldError : public Error {
public:
    FieldError(QString field, const QString& message) : Error(message), m_field(std::move(field)) {}
    const QString& field() const noexcept { return m_field; }

private:
    QString m_field;
};

// Browse: a stored record not changed yet; Edit: a stored record being
// changed; Insert: a new or copied record.
enum class EditState { Closed, Browse, Edit, Insert };

// How an edit window is opened from its list: for the row of a key (a key
// below 0 is a new record), or as a copy of the row of a key.
enum class OpenMode { Edit, Copy };

// What an edit window asks of its edit data module, whatever the record.
class MasterEditing {
public:
    virtual ~MasterEditing() = default;
    virtual EditState state() const = 0;
    virtual bool isModified() const = 0;
    virtual bool isReadOnly() const = 0;
    virtual bool canDelete() const = 0;
    virtual void fieldChanged() = 0;
    virtual bool save() = 0;
    virtual void cancel() = 0;
    virtual bool remove() = 0;
    bool isEditing() const { return state() == EditState::Edit || state() == EditState::Insert; }
};

// The edit data module of a master: one record, opened, changed, checked,
// stored in one transaction, deleted after its usage test. A member derives
// from it and gives only its table's column map and what differs: the new
// key and defaults, what a copy takes, the checks, the usage test and texts.
template <class Record>
class TMasterEditDM : public MasterEditing {
public:
    explicit TMasterEditDM(Database& db) : m_db(db) {}
    virtual ~TMasterEditDM() = default;

    Database& database() const { return m_db; }
    Record& record() { return m_current; }
    const Record& record() const { return m_current; }
    const Record& stored() const { return m_loaded; }
    EditState state() const override { return m_state; }
    bool isModified() const override { return m_modified; }
    bool isReadOnly() const override { return m_readOnly; }

    // Opens the record as the list asks (Create(aID, AOwner, cpPrev)).
    void open(OpenMode mode, const ListKey& key)
    {
        const int id = key.isEmpty() ? -1 : key.first().toInt();
        if (mode == OpenMode::Copy) {
            if (id <= 0)
                throw Error(copyWithoutSelectionText());
            const std::optional<Record> source = read(key);
            if (!source)
                throw Error(notFoundText(key));
            m_loaded = Record{};
            initNew(m_loaded);
            copy(*source, m_loaded);
            begin(EditState::Insert, m_loaded);
            return;
        }
        if (id < 0) {
            if (!canCreate())
                throw Error(noSelectionText());
            m_loaded = Record{};
            initNew(m_loaded);
            begin(EditState::Insert, m_loaded);
            return;
        }
        const std::optional<Record> row = read(key);
        if (!row)
            throw Error(notFoundText(key));
        m_loaded = *row;
        begin(EditState::Browse, m_loaded);
        m_readOnly = opensReadOnly(m_loaded);
    }

    // A control wrote a field of record(): the record is now being changed.
    void fieldChanged() override
    {
        if (m_readOnly || m_state == EditState::Closed)
            return;
        if (m_state == EditState::Browse)
            m_state = EditState::Edit;
        m_modified = true;
    }

    // Checks and stores the record in one transaction, then tells the open
    // windows. False when there was nothing to store.
    bool save() override
    {
        if (!isEditing())
            return false;
        const bool inserting = m_state == EditState::Insert;
        Record checked = m_current;
        validate(checked, inserting);
        {
            Transaction tx(m_db);
            if (inserting) {
                insert(checked);
            } else {
                beforeUpdate(checked, m_loaded);
                update(checked);
            }
            tx.commit();
        }
        m_current = checked;
        m_loaded = checked;
        m_state = EditState::Browse;
        m_modified = false;
        afterSave();
        if (messageId())
            BroadcastFormMessage(messageId());
        return true;
    }

    // Drops the changes; the record reads as it was opened.
    void cancel() override
    {
        m_current = m_loaded;
        m_modified = false;
        if (m_state == EditState::Edit)
            m_state = EditState::Browse;
    }

    void close() { m_state = EditState::Closed; }

    // Asks ConfirmDelete, refuses a record in use and deletes it in one
    // transaction; true when deleted (then the windows are told).
    bool remove() override
    {
        if (!canDelete() || m_readOnly || (m_state != EditState::Browse && m_state != EditState::Edit))
            return false;
        if (!ConfirmDelete())
            return false;
        {
            Transaction tx(m_db);
            checkDelete(m_loaded);
            const SqlStatement del = map().remove(m_loaded);
            m_db.exec(del.sql + andRowCondition(), del.values + rowConditionValues(m_loaded));
            tx.commit();
        }
        m_state = EditState::Closed;
        if (messageId())
            BroadcastFormMessage(messageId());
        return true;
    }

    // What the member offers.
    virtual bool canCreate() const { return true; }
    bool canDelete() const override { return true; }
    // The data-changed message sent after a save or delete; 0 sends none.
    virtual int messageId() const = 0;

protected:
    virtual const ColumnMap<Record>& map() const = 0;
    // Sets the new key and the defaults of a new record.
    virtual void initNew(Record& r) = 0;
    // Takes what a copy keeps from the source (the new key and defaults are set).
    virtual void copy(const Record& source, Record& target) { (void)source, (void)target; }
    // Checks the record before it is stored, in the member's order; may tidy
    // it (blank texts stored as null). Raises FieldError.
    virtual void validate(Record& r, bool inserting) = 0;
    // Refuses to delete a record that others use (raises qv::Error).
    virtual void checkDelete(const Record& r) { (void)r; }
    // A stored record shown but never changed.
    virtual bool opensReadOnly(const Record& r) const { (void)r; return false; }
    // The key is drawn by the database (an identity column).
    virtual bool identityKey() const { return false; }
    // Work after a successful save (before the windows are told).
    virtual void afterSave() {}
    // Statements an update needs before the changed columns are written, in
    // its transaction (a key the user retyped).
    virtual void beforeUpdate(const Record& now, const Record& before) { (void)now, (void)before; }

    virtual QString notFoundText(const ListKey& key) const = 0;
    virtual QString copyWithoutSelectionText() const { return {}; }
    virtual QString noSelectionText() const { return {}; }

    // The row of a key: the map's key column equals the first key value (and
    // the further condition holds); the map's read-only columns are the
    // table's own ones the window shows but never writes.
    virtual std::optional<Record> read(const ListKey& key)
    {
        QVariantList values{key.value(0)};
        values << rowConditionValues(key);
        return map().readFirst(m_db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?%4")
                                             .arg(map().allColumnList(), map().table(), map().keyName(), andRowCondition()),
                                         values));
    }
    // A further condition that names the row beside the key column (VAT: the
    // rate), with its values from a record or from a list key.
    virtual QString rowCondition() const { return {}; }
    virtual QVariantList rowConditionValues(const Record& r) const { (void)r; return {}; }
    virtual QVariantList rowConditionValues(const ListKey& key) const { (void)key; return {}; }

    void refuse(const char* field, const QString& message) const { throw FieldError(QLatin1String(field), message); }
    bool exists(const QString& sql, const QVariantList& values) const
    {
        return FirstRow(m_db.exec(sql + m_db.dialect().limit(1), values)).found();
    }

private:
    void begin(EditState state, const Record& r)
    {
        m_current = r;
        m_state = state;
        m_modified = false;
        m_readOnly = false;
    }

    QString andRowCondition() const
    {
        const QString condition = rowCondition();
        return condition.isEmpty() ? QString() : QStringLiteral(" AND ") + condition;
    }

    void insert(Record& r)
    {
        const SqlStatement ins = map().insert(r);
        if (!identityKey()) {
            m_db.exec(ins.sql, ins.values);
            return;
        }
        // The key column is left to the database and read back.
        const QStringList names = map().names();
        QStringList columns;
        QStringList marks;
        QVariantList bound;
        for (int i = 0; i < names.size(); ++i) {
            if (names[i] == map().keyName())
                continue;
            columns << names[i];
            marks << QStringLiteral("?");
            bound << ins.values[i];
        }
        map().setKey(r, m_db.scalar(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                                        .arg(map().table(), columns.join(QStringLiteral(", ")),
                                             marks.join(QStringLiteral(", ")), map().keyName()),
                                    bound));
    }

    void update(const Record& r)
    {
        const SqlStatement upd = map().update(r, m_loaded, rowCondition(), rowConditionValues(m_loaded));
        QSqlQuery q = m_db.exec(upd.sql, upd.values);
        if (q.numRowsAffected() == 0)
            throw Error(notFoundText(keyOf(m_loaded)));
    }

    ListKey keyOf(const Record& r) const
    {
        ListKey key{map().keyValue(r)};
        return key << rowConditionValues(r);
    }

    Database& m_db;
    Record m_current{};
    Record m_loaded{};
    EditState m_state = EditState::Closed;
    bool m_modified = false;
    bool m_readOnly = false;
};

} // namespace qv
