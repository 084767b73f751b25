/*
 * Manages the login item by reading, copying and deleting one desktop entry file. forThisProgram
 * finds the running executable and its installed entry; enable copies that entry line by line with
 * a new Exec and renames the copy into place; enabled reads the copy back and compares its Exec
 * with the executable; disable removes it. The entry's state is not cached, so each query reads
 * the disk again. Both enable and enabled build the Exec text with execValueFor, so one recognizes
 * what the other wrote.
 */
#include "desktop/xdg_autostart.hpp"

#include "common/regular_file.hpp"
#include "common/user_folders.hpp"
#include "platform/desktop_entry.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pv {

namespace {

const QString desktopGroup = QStringLiteral("[Desktop Entry]");
constexpr std::uint64_t maximumEntryBytes = 64 * 1024;

// A desktop entry's bytes, read without blocking and only from a regular file: the autostart folder is the
// user's, and a fifo at the entry's name must not hold the program at start-up.
std::optional<QByteArray> readEntry(const QString& path) {
    const auto bytes = RegularFile::read(QFile::encodeName(path).toStdString(), maximumEntryBytes);
    if (!bytes) return std::nullopt;
    return QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()));
}

// The defaults describe an entry that says nothing. exec is optional so that a missing key can be
// told from an empty value.
struct EntryKeys {
    bool hasGroup = false;
    std::optional<QString> exec;
    bool hidden = false;
    bool gnomeDisabled = false;
};

// Reads the keys that decide whether an autostart entry runs, from its main group only.
EntryKeys readKeys(const QByteArray& content) {
    EntryKeys keys;
    bool inGroup = false;
    // A repeated key overwrites the earlier one, so the last value in the group wins.
    for (const QByteArray& raw : content.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[')) {
            // Another header, such as one for a desktop action, switches reading off, so that
            // group's own Exec cannot replace the program's. hasGroup stays true once the main
            // group was seen.
            inGroup = line == desktopGroup;
            keys.hasGroup = keys.hasGroup || inGroup;
            continue;
        }
        if (!inGroup) continue;
        const qsizetype equals = line.indexOf(u'=');
        // -1 means there is no equals sign and 0 means an empty key; both kinds of line are
        // skipped.
        if (equals <= 0) continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QStringLiteral("Exec"))
            keys.exec = value;
        else if (key == QStringLiteral("Hidden"))
            keys.hidden = value == QStringLiteral("true");
        else if (key == QStringLiteral("X-GNOME-Autostart-enabled"))
            keys.gnomeDisabled = value == QStringLiteral("false");
    }
    return keys;
}

// Writes `content` to `path` through a temporary file in the same folder, renamed over it once complete.
bool writeAtomically(const QString& path, const QByteArray& content) {
    // mkstemp replaces the six X characters inside this buffer, so from then on it holds the real
    // name that rename and unlink need.
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    // mkstemp creates the file readable by its owner alone; fchmod sets the final mode whatever
    // the umask is.
    bool ok = ::fchmod(fd, 0644) == 0;
    // write may take only part of the data: of 1000 bytes it may take 600, and the next round then
    // offers the remaining 400. An interrupted call is repeated with `done` unchanged, and a
    // result of 0 counts as failure, so the loop cannot spin.
    for (qsizetype done = 0; ok && done < content.size();) {
        const ssize_t n = ::write(fd, content.constData() + done, static_cast<size_t>(content.size() - done));
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += n;
    }
    // The calls stand left of `&& ok` so that they run even after a failed write; with the
    // operands swapped, a failure would leave the descriptor open. The flush comes before the
    // rename, so the entry's name is not given to data still waiting to reach the disk.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.constData(), QFile::encodeName(path).constData()) == 0;
    // On failure only the temporary file goes; an entry already at `path` keeps its old content.
    if (!ok) ::unlink(temporary.constData());
    return ok;
}

} // namespace

XdgAutostart::XdgAutostart(QString configHome, QString executable, std::optional<QString> installedEntry)
    : configHome_(std::move(configHome)), executable_(std::move(executable)),
      installedEntry_(std::move(installedEntry)) {}

namespace {

// canonicalFilePath gives an empty string when the link's target no longer exists. enable, enabled
// and registrable each treat an empty executable as a refusal.
QString thisExecutable() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

} // namespace

XdgAutostart XdgAutostart::forThisProgram() {
    const QString home = QString::fromStdString(UserFolders::configHome().string());
    const QString executable = thisExecutable();
    return XdgAutostart(home, executable, installedEntryFor(executable));
}

bool XdgAutostart::runsInstalled() {
    return installedEntryFor(thisExecutable()).has_value();
}

std::optional<QString> XdgAutostart::installedEntryFor(const QString& executable) {
    const QFileInfo program(executable);
    // For /usr/bin/pulsevorix both names match, cdUp turns /usr/bin into /usr, and the entry is
    // looked for under /usr/share/applications. An empty path already fails here.
    if (program.fileName() != QStringLiteral("pulsevorix") || program.dir().dirName() != QStringLiteral("bin"))
        return std::nullopt;
    QDir prefix = program.dir();
    if (!prefix.cdUp()) return std::nullopt;
    const QString entry = prefix.filePath(QStringLiteral("share/applications/") + QString::fromLatin1(fileName));
    if (!QFileInfo(entry).isFile()) return std::nullopt;
    return entry;
}

QString XdgAutostart::entryPath() const {
    return configHome_ + QStringLiteral("/autostart/") + QString::fromLatin1(fileName);
}

bool XdgAutostart::enabled() const {
    const auto entry = readEntry(entryPath());
    if (!entry) return false;
    const EntryKeys keys = readKeys(*entry);
    if (!keys.hasGroup || !keys.exec || keys.hidden || keys.gnomeDisabled) return false;
    if (executable_.isEmpty()) return false;
    // As written by enable() (a path with a percent sign is started through env), or naming this program.
    const QString written = execValueFor(executable_);
    // The added space keeps longer names out: if `written` is /opt/a/pulsevorix, then
    // "/opt/a/pulsevorix --x" matches and "/opt/a/pulsevorix2" does not.
    if (*keys.exec == written || keys.exec->startsWith(written + u' ')) return true;
    // Covers entries quoted in another way than execValueFor would write them, by comparing the
    // decoded path instead of the text.
    const auto program = execProgram(*keys.exec);
    return program && *program == executable_;
}

bool XdgAutostart::enable() {
    if (!installedEntry_ || executable_.isEmpty()) return false;
    const auto installed = readEntry(*installedEntry_);
    if (!installed) return false;
    // The installed entry, with Exec naming this executable and nothing that would keep it from running.
    QByteArray content;
    bool inGroup = false;
    bool wroteExec = false;
    const QByteArray exec = "Exec=" + execValueFor(executable_).toUtf8() + '\n';
    for (const QByteArray& raw : installed->split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            // The main group ends here without an Exec line, so it is added before the next header
            // is copied; after it, the line would belong to the wrong group.
            if (inGroup && !wroteExec) {
                content += exec;
                wroteExec = true;
            }
            inGroup = line == desktopGroup.toUtf8();
        } else if (inGroup && (line.startsWith("Exec=") || line.startsWith("Hidden=") ||
                               line.startsWith("X-GNOME-Autostart-enabled="))) {
            // The first Exec line is replaced where it stands. Further ones, and the two keys that
            // could disable the entry, are dropped by the `continue`. Lines in other groups do not
            // come here and are copied as they are.
            if (line.startsWith("Exec=") && !wroteExec) {
                content += exec;
                wroteExec = true;
            }
            continue;
        }
        // Kept lines are copied untrimmed. Empty ones are left out, among them the last piece that
        // split returns after a final newline.
        if (!raw.isEmpty()) content += raw + '\n';
    }
    // Handles a main group that is the last one in the file, where no later header triggers the
    // insertion above.
    if (inGroup && !wroteExec) content += exec;
    // enabled() would reject an entry without the main group, so this is checked before anything
    // on disk is touched.
    if (!readKeys(content).hasGroup) return false;
    const QString folder = configHome_ + QStringLiteral("/autostart");
    if (!QDir().mkpath(folder)) return false;
    return writeAtomically(entryPath(), content);
}

bool XdgAutostart::disable() {
    const QString path = entryPath();
    // exists() follows links and reports a dangling one as missing; the isSymLink test makes sure
    // such a link is still removed.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return true;
    return QFile::remove(path);
}

std::optional<QString> XdgAutostart::execProgram(const QString& execValue) {
    // The value's own escapes first (\s \n \t \r \\), then the quoting of arguments.
    QString value;
    for (qsizetype i = 0; i < execValue.size(); ++i) {
        const QChar c = execValue[i];
        // A single backslash at the very end has nothing to escape and is kept as it is.
        if (c != u'\\' || i + 1 == execValue.size()) {
            value += c;
            continue;
        }
        const QChar next = execValue[++i];
        if (next == u's') value += u' ';
        else if (next == u'n') value += u'\n';
        else if (next == u't') value += u'\t';
        else if (next == u'r') value += u'\r';
        else if (next == u'\\') value += u'\\';
        else return std::nullopt;
    }
    value = value.trimmed();
    if (value.isEmpty()) return std::nullopt;
    QString program;
    if (value.front() == u'"') {
        qsizetype i = 1;
        for (; i < value.size() && value[i] != u'"'; ++i) {
            if (value[i] == u'\\') {
                if (i + 1 == value.size()) return std::nullopt;
                const QChar escaped = value[++i];
                // Inside quotes a backslash may stand only before these four characters; before
                // anything else the value is malformed.
                if (escaped != u'"' && escaped != u'`' && escaped != u'$' && escaped != u'\\') return std::nullopt;
            }
            program += value[i];
        }
        // Reaching the end means the closing quote is missing. The next check wants a space after
        // it: "/a b" c yields /a b, while "/a b"c is refused.
        if (i == value.size()) return std::nullopt;
        if (i + 1 < value.size() && !value[i + 1].isSpace()) return std::nullopt;
    } else {
        const qsizetype space = value.indexOf(u' ');
        program = space < 0 ? value : value.left(space);
        if (program.contains(u'"')) return std::nullopt;
    }
    // A doubled percent sign stands for one, so /opt/100%% becomes /opt/100%.
    program.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return program;
}

QString XdgAutostart::execValueFor(const QString& program) {
    return QString::fromStdString(DesktopEntry::execCommand(program.toStdString()));
}

} // namespace pv
