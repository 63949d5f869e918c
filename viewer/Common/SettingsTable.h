#pragma once
// A group of settings described once. Each row names the key, the member that holds the
// value, the value a new owner starts with (its default), the value a load takes when the
// key is missing (its absent value, where that differs), the limits a loaded value is
// brought into and, for a key with a form of its own, its codec. The table then sets the
// defaults, writes and reads the whole group; the owner keeps its settings as plain public
// members that the rest of the program reads and writes directly.
//
//     const SettingsTable<Camera>& Camera::settingsTable()
//     {
//         static const SettingsTable<Camera> table("Camera", {
//             SettingsField("angle", &Camera::angle, 56).atLeast(1).atMost(179),
//             SettingsField("name", &Camera::name).whenAbsent("Default"),
//             SettingsField("eye", &Camera::eye).storedBy<Vector3dSettingsCodec>(),
//         });
//         return table;
//     }
//
// Keep each table in a function-local static as above: owners are built during static
// initialisation too (the application state is), before a table at namespace scope might be.
//
// Reading and writing work in the settings' current group or array element, like
// GeometryQSSerializer; a table with a group of its own adds it. Rows are read and written in
// their order (a derived row may rely on rows above it; the INI file's layout does not depend
// on the order). A number row reads through SettingsIO::realNumber/wholeNumber: a stored text
// that is no number (or no whole number in the row's type) takes the absent value and is noted
// for the file's reader to say. A value of another kind reads as QVariant converts it and then
// passes the limits. A table never
// changes after it is built: any thread may use it, with its own QSettings and owner.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <concepts>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

class QSettings;

// The few QSettings calls the templates below make, so that this header needs no QSettings.
namespace SettingsIO {
bool contains(const QSettings& qs, const QString& key);
QVariant value(const QSettings& qs, const QString& key);
void setValue(QSettings& qs, const QString& key, const QVariant& value);
void beginGroup(QSettings& qs, const QString& group);
void endGroup(QSettings& qs);
// QSettings::beginReadArray, returning how many elements to read: the size the file claims,
// bounded by the elements it really holds (the highest element number present), so that a
// small file claiming two billion entries cannot make its reader loop or allocate for them.
int beginReadArray(QSettings& qs, const QString& prefix);

// The one reader of a number a settings or project file holds: the stored text read whole in
// the C form (NumberText: "12.5", never the desktop's "12,5"), a value of a number type as it
// is. None when the key is missing or its value is no number; the latter, unless `said` is
// false (a caller that says it itself), is noted on `qs` as "group/key = text" for
// takeRefusedNumbers(): a text that is no number is never read as 0.
std::optional<double> realNumber(QSettings& qs, const QString& key, bool said = true);
// The whole number from `minimum` to `maximum` under `key`, as realNumber() reads it.
std::optional<qint64> wholeNumber(QSettings& qs, const QString& key, qint64 minimum, qint64 maximum,
                                  bool said = true);
// The stored text of `key` as the refusals name it (a list the INI format split at its commas
// joined again).
QString storedText(const QSettings& qs, const QString& key);
// Notes the value under `key` as no number, for a caller that reads its parts itself.
void refuseNumber(QSettings& qs, const QString& key);
// How many refusals are noted on `qs` now.
int refusedNumberCount(const QSettings& qs);
// The refusals noted on `qs` since the last call, in reading order, each key once.
QStringList takeRefusedNumbers(QSettings& qs);
} // namespace SettingsIO

// One row with its type erased: what a table does for one setting.
template <class Owner>
struct SettingsRow {
    QString key;
    std::function<void(Owner&)> setDefault;             // empty: the member is left as it is
    std::function<void(const Owner&, QSettings&)> write;
    // Appends to `warnings` (when given) a line for a stored value the limits changed.
    std::function<void(Owner&, QSettings&, QStringList* warnings)> read;
    std::function<bool(const Owner&)> holdsDefault;      // empty: no default, or not comparable
};

// The description of one setting of type T held by an Owner; converts to a SettingsRow.
// Every refinement returns a changed copy, so that a row reads as one expression.
template <class Owner, class T>
class SettingsField {
public:
    using Get = std::function<T(const Owner&)>;
    using Set = std::function<void(Owner&, const T&)>;

    // A plain member. Without a default, setting the defaults leaves it alone (it keeps what
    // its declaration gives it) and a missing key reads as T().
    SettingsField(QString key, T Owner::*member)
        : SettingsField(std::move(key), memberGet(member), memberSet(member))
    {
    }
    SettingsField(QString key, T Owner::*member, std::type_identity_t<T> def)
        : SettingsField(std::move(key), member)
    {
        m_default = [def](const Owner&) { return def; };
    }
    // A setting that is no plain member: written from `get`, read through `set` (which may
    // derive other members). Spell the types out: SettingsField<Owner, int>(...).
    SettingsField(QString key, Get get, Set set)
        : m_key(std::move(key)), m_get(std::move(get)), m_set(std::move(set))
    {
    }
    SettingsField(QString key, Get get, Set set, std::type_identity_t<T> def)
        : SettingsField(std::move(key), std::move(get), std::move(set))
    {
        m_default = [def](const Owner&) { return def; };
    }

    // A default computed from the owner's members set before it (a path under another).
    SettingsField defaultFrom(std::function<T(const Owner&)> def) const
    {
        SettingsField f = *this;
        f.m_default = std::move(def);
        return f;
    }
    // The value a load takes when the key is missing, where it is not the default.
    SettingsField whenAbsent(std::type_identity_t<T> absent) const
    {
        SettingsField f = *this;
        f.m_absent = [absent](const Owner&) { return absent; };
        return f;
    }
    // A missing key leaves the member as it is.
    SettingsField keptWhenAbsent() const
    {
        SettingsField f = *this;
        f.m_absent = f.m_get;
        return f;
    }
    // A loaded value below `low` (or not a number) becomes `low`.
    SettingsField atLeast(std::type_identity_t<T> low) const
    {
        SettingsField f = *this;
        f.m_low = low;
        return f;
    }
    // A loaded value above `high` (or not a number) becomes `high`.
    SettingsField atMost(std::type_identity_t<T> high) const
    {
        SettingsField f = *this;
        f.m_high = high;
        return f;
    }
    // A loaded value that fails `valid` is rejected: the absent value is taken instead.
    SettingsField validIf(std::function<bool(const T&)> valid) const
    {
        SettingsField f = *this;
        f.m_valid = std::move(valid);
        return f;
    }
    // A value kept under its key in a text or other form of its own.
    SettingsField spelledAs(std::function<QVariant(const T&)> toVariant,
                            std::function<T(const QVariant&)> fromVariant) const
    {
        SettingsField f = *this;
        f.m_write = [toVariant](QSettings& qs, const QString& key, const T& v) {
            SettingsIO::setValue(qs, key, toVariant(v));
        };
        f.m_read = [fromVariant](QSettings& qs, const QString& key, const T& absent) {
            return SettingsIO::contains(qs, key) ? fromVariant(SettingsIO::value(qs, key))
                                                 : absent;
        };
        return f;
    }
    // A value kept under several keys, or written by a serialiser of its own. Codec has
    //   static void write(QSettings&, const QString& key, const T&);
    //   static T read(QSettings&, const QString& key, const T& absent);
    // and read returns `absent` when the value is missing.
    template <class Codec>
    SettingsField storedBy() const
    {
        SettingsField f = *this;
        f.m_write = &Codec::write;
        f.m_read = &Codec::read;
        return f;
    }

    operator SettingsRow<Owner>() const
    {
        SettingsRow<Owner> row;
        row.key = m_key;
        if (m_default) {
            row.setDefault = [set = m_set, def = m_default](Owner& o) { set(o, def(o)); };
            if constexpr (std::equality_comparable<T>)
                row.holdsDefault = [get = m_get, def = m_default](const Owner& o) {
                    return get(o) == def(o);
                };
        }
        row.write = [key = m_key, get = m_get, write = m_write](const Owner& o, QSettings& qs) {
            write(qs, key, get(o));
        };
        row.read = [f = *this](Owner& o, QSettings& qs, QStringList* warnings) {
            f.m_set(o, f.load(o, qs, warnings));
        };
        return row;
    }

private:
    static Get memberGet(T Owner::*member)
    {
        return [member](const Owner& o) { return o.*member; };
    }
    static Set memberSet(T Owner::*member)
    {
        return [member](Owner& o, const T& v) { o.*member = v; };
    }

    T absentValue(const Owner& o) const
    {
        if (m_absent)
            return m_absent(o);
        return m_default ? m_default(o) : T();
    }

    T load(const Owner& o, QSettings& qs, QStringList* warnings) const
    {
        const T absent = absentValue(o);
        T v = m_read(qs, m_key, absent);
        bool changed = false;
        if (m_valid && !m_valid(v)) {
            v = absent;
            changed = true;
        }
        // Written so that a NaN fails the test and takes the limit.
        if constexpr (std::totally_ordered<T>) {
            if (m_low && !(v >= *m_low)) {
                v = *m_low;
                changed = true;
            }
            if (m_high && !(v <= *m_high)) {
                v = *m_high;
                changed = true;
            }
        }
        if (changed && warnings && SettingsIO::contains(qs, m_key))
            *warnings << QStringLiteral("%1 = %2 is out of range: %3 is used")
                             .arg(m_key, SettingsIO::value(qs, m_key).toString(), toVariant(v).toString());
        return v;
    }

    static QVariant toVariant(const T& v)
    {
        if constexpr (std::is_enum_v<T>)
            return QVariant(int(v));
        else
            return QVariant::fromValue(v);
    }
    static T fromVariant(const QVariant& v)
    {
        if constexpr (std::is_enum_v<T>)
            return static_cast<T>(v.toInt());
        else
            return v.value<T>();
    }

    QString m_key;
    Get m_get;
    Set m_set;
    std::function<T(const Owner&)> m_default;
    std::function<T(const Owner&)> m_absent;
    std::optional<T> m_low;
    std::optional<T> m_high;
    std::function<bool(const T&)> m_valid;
    std::function<void(QSettings&, const QString&, const T&)> m_write =
        [](QSettings& qs, const QString& key, const T& v) {
            SettingsIO::setValue(qs, key, toVariant(v));
        };
    std::function<T(QSettings&, const QString&, const T&)> m_read =
        [](QSettings& qs, const QString& key, const T& absent) -> T {
            if (!SettingsIO::contains(qs, key))
                return absent;
            if constexpr (std::is_floating_point_v<T>) {
                return T(SettingsIO::realNumber(qs, key).value_or(double(absent)));
            } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
                // A type wider than qint64's range is read in qint64's.
                constexpr qint64 low = std::is_signed_v<T> ? qint64(std::numeric_limits<T>::min()) : 0;
                constexpr qint64 high = sizeof(T) < sizeof(qint64) || std::is_signed_v<T>
                    ? qint64(std::numeric_limits<T>::max())
                    : std::numeric_limits<qint64>::max();
                return T(SettingsIO::wholeNumber(qs, key, low, high).value_or(qint64(absent)));
            } else {
                return fromVariant(SettingsIO::value(qs, key));
            }
        };
};

// A group of settings of one Owner, optionally under a group of its own.
template <class Owner>
class SettingsTable {
public:
    SettingsTable(std::initializer_list<SettingsRow<Owner>> rows) : m_rows(rows) {}
    SettingsTable(QString group, std::initializer_list<SettingsRow<Owner>> rows)
        : m_group(std::move(group)), m_rows(rows)
    {
    }

    // Every row that has a default sets it, in the table's order.
    void setDefaults(Owner& o) const
    {
        for (const SettingsRow<Owner>& row : m_rows)
            if (row.setDefault)
                row.setDefault(o);
    }

    void write(const Owner& o, QSettings& qs) const
    {
        inGroup(qs, [&] {
            for (const SettingsRow<Owner>& row : m_rows)
                row.write(o, qs);
        });
    }

    // A stored value that the limits change adds a line to `warnings` (when given), naming
    // its key with the table's group: "MaxConvertThreads = 0 is out of range: 1 is used".
    void read(Owner& o, QSettings& qs, QStringList* warnings = nullptr) const
    {
        QStringList found;
        inGroup(qs, [&] {
            for (const SettingsRow<Owner>& row : m_rows)
                row.read(o, qs, &found);
        });
        if (warnings)
            for (const QString& line : std::as_const(found))
                *warnings << (m_group.isEmpty() ? line : m_group + "/" + line);
    }

    // The keys whose member differs from its default (rows without a default, or of a type
    // without ==, are left out).
    QStringList keysOffDefault(const Owner& o) const
    {
        QStringList keys;
        for (const SettingsRow<Owner>& row : m_rows)
            if (row.holdsDefault && !row.holdsDefault(o))
                keys << row.key;
        return keys;
    }

    QString group() const { return m_group; }
    QStringList keys() const
    {
        QStringList keys;
        for (const SettingsRow<Owner>& row : m_rows)
            keys << row.key;
        return keys;
    }

private:
    template <class Body>
    void inGroup(QSettings& qs, Body body) const
    {
        if (!m_group.isEmpty())
            SettingsIO::beginGroup(qs, m_group);
        body();
        if (!m_group.isEmpty())
            SettingsIO::endGroup(qs);
    }

    QString m_group;
    std::vector<SettingsRow<Owner>> m_rows;
};
