#pragma once
// The one way every program of ours replaces a file: a project, a settings file, a marker
// file, a LAS file, a cache, a picture. The new content goes into a sibling temporary in the
// target's folder; every write, the fsync and the close are checked, and only commit()
// renames the temporary over the target and syncs the folder. Destroying the writer without
// commit() (an exception on the way) removes the temporary, so the target is never seen half
// written and an existing target is left byte for byte intact. Every failure throws
// SafeFileWriter::Error, which names the target and the reason.
//
// What stands at the target decides nothing: through a symbolic link the file it points at
// is replaced and the link stays; a pipe, a device, a socket or a folder is never written
// over (notRegularFileReason(), the same words for every caller).
//
// Temporaries are named "." + the file's name + ".tmp-" + six letters and digits, at least
// one capital, one small letter and one digit among them (a user's ".notes.txt.tmp-backup"
// is no temporary of ours), and each is
// locked (flock) by its writer from its making until the rename is done. The interrupt
// cleanup removes them when the program is interrupted; a program killed outright (SIGKILL,
// a power cut) can leave one behind, and the next writer of the same file removes it: what a
// writer that no longer runs left beside this file, of the user who saves, and never anything
// else. A reader of a file removes and renames nothing.
//
// Sets of files that belong together (a Shapefile's .shp, .shx, .dbf and .cpg, a cube cache's
// cubes and companions) are replaced by SafeFileSet below: all or none, also across a kill
// between the renames.
// One thread per writer; different writers on any threads.
#include "fileio/InterruptCleanup.h"
#include "fileio/WriteError.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class SafeFileWriter {
public:
    // Every failure of a writer: what() is "SafeFileWriter - <target>: <reason>"; reason()
    // alone is for a message that names the file itself; systemError() the errno of a write,
    // sync, close or new file the system refused (0 for other failures).
    class Error : public WriteError {
    public:
        Error(const std::string& target, const std::string& reason, int systemError = 0);
        const std::string& target() const { return m_target; }
        const std::string& reason() const { return m_reason; }

    private:
        std::string m_target;
        std::string m_reason;
    };

    // Creates the locked temporary next to the file `targetPath` stands for, after removing
    // what killed writers of that file left. Throws when a pipe, a device or a folder stands
    // there, or when the folder takes no new file.
    explicit SafeFileWriter(std::string targetPath);
    ~SafeFileWriter(); // removes the temporary unless committed
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // The path as the caller named it (used in messages).
    const std::string& targetPath() const { return m_target; }
    // The file replaced: the target, or the file its link points at.
    const std::string& destinationPath() const { return m_destination; }
    const std::string& temporaryPath() const { return m_temp; }

    // Appends at the current position (buffered).
    void write(const void* data, std::size_t size);
    void write(const std::vector<std::uint8_t>& bytes) { write(bytes.data(), bytes.size()); }
    void write(const std::string& bytes) { write(bytes.data(), bytes.size()); }
    // Overwrites bytes already written, at `offset` (e.g. a header patched at close, or a
    // chunk-table offset); the current position does not move.
    void writeAt(std::uint64_t offset, const void* data, std::size_t size);
    // Bytes written so far: the position of the next write().
    std::uint64_t position() const { return m_position; }

    // Flushes, fsyncs, closes and renames the temporary over the target, then syncs the folder.
    void commit();
    // Removes the temporary now (also done by the destructor). Never throws.
    void abort() noexcept;

    // The whole new content of `targetPath` in one call.
    static void writeFile(const std::string& targetPath, const void* data, std::size_t size);
    static void writeFile(const std::string& targetPath, const std::string& bytes)
    {
        writeFile(targetPath, bytes.data(), bytes.size());
    }

    // Where the writer tells what the user should know but no caller asked (recovery of
    // interrupted saves off on a folder that takes no lock), and what goes to the log only (a
    // record beside a set that it does not obey). The default writes to standard error.
    // Set once at start-up; the sink is called on any writer's thread.
    enum class Notice { Log, User };
    using NoticeSink = void (*)(Notice kind, const std::string& text);
    static void setNoticeSink(NoticeSink sink) noexcept;
    static void notify(Notice kind, const std::string& text) noexcept;

    // Waits (a few seconds at most) until no other writer that called this holds the
    // destination, and holds it until the commit or the abort: a save that reads the earlier
    // file, changes it and writes it (settings) keeps what another program saved in the
    // meantime, also when there was no file yet. The lock is a file beside the destination
    // ("." + its name + ".lock"), there only while a save holds it. Where the file system
    // takes no lock the save goes on without and the user is told once per folder. Throws,
    // naming the file, when the wait ends first.
    void lockDestination();

    // The permissions a file written in place of `destination` gets: those of the file there
    // now, or an ordinary new file's (0666 less the umask). Temporaries are made private
    // (0600) and take these before anything is written into them.
    static unsigned int newFileMode(const std::string& destination) noexcept;
    // The same, with an ordinary new file's permissions as found before (modeOfNewFile):
    // for many files at once, as the umask is read from the system each time.
    static unsigned int newFileMode(const std::string& destination, unsigned int newFile) noexcept;
    static unsigned int modeOfNewFile() noexcept;

    // Why a writer refuses a path where a pipe, a device, a socket or a folder stands.
    static const char* notRegularFileReason();
    // How a writer says that writing failed with the system's `error` (an errno): also for a
    // library that writes a file of its own for us and fails (Qt's settings writer).
    static std::string writeFailure(int error);
    // Why `size` bytes cannot be written in place of `targetPath`, in the writer's words: a
    // temporary beside it is filled with that many bytes and removed, and the target is left
    // as it is. Empty when they could be written. For a library that cut its own file short
    // and gave no reason (Qt's settings writer at a file-size limit).
    static std::string whyCannotWrite(const std::string& targetPath, std::uint64_t size);
    // What killed writers of `targetPath` left beside it, removed under the folder's lock by
    // the rule the next writer follows (exact temporary names, regular files of the user who
    // saves, no live writer's): for a program that finds its own record of an interrupted
    // save of the file (a start-up recovery), so that the copy is not left until the next
    // save. Nothing else is touched; a folder that takes no lock, or that another program
    // keeps locked, is left as it is. Never throws.
    static void removeLeftovers(const std::string& targetPath) noexcept;
    // Why a writer of `targetPath` would refuse it right away (what stands there), in the
    // writer's own words; empty when it would begin. For a caller that must know before it
    // does anything else (clears an export folder, adopts the name).
    static std::string refusal(const std::string& targetPath);

    // A private folder (0700) beside `destination`, named and locked as the file's
    // temporaries are, for a library that writes only whole files of its own (Qt's settings)
    // to produce the bytes in; the writer then writes them. The folder goes with everything
    // in it when the object goes; one a killed program left is a leftover like any other.
    class ScratchFolder {
    public:
        explicit ScratchFolder(const std::string& destination);
        ~ScratchFolder();
        ScratchFolder(const ScratchFolder&) = delete;
        ScratchFolder& operator=(const ScratchFolder&) = delete;
        const std::string& path() const { return m_path; }
        // From now on the folder outlives the object and an interrupt, unlocked, with what it
        // holds: a set's record names files in it that are still to be renamed into place.
        void keep() noexcept;

    private:
        std::string m_path;
        int m_lockFd = -1;
        bool m_kept = false;
        InterruptCleanup::Registration m_cleanup;
    };

    // The steps of a save, for the tests that stop a writer between them (a kill at each
    // step must leave the earlier file, or the earlier set, whole).
    enum class Step {
        Created,       // the temporary is made and locked, nothing written
        Written,       // every byte written, not yet synced
        Synced,        // synced and closed, not yet renamed (also: a set's adopted member synced)
        SetRecorded,   // a set's record is written and synced, no member renamed yet
        MemberRenamed, // one member of a set renamed into place (index: which)
        Renamed,       // the rename of a single file done, the folder not yet synced
    };
    using StepObserver = void (*)(Step step, int index);
    // Called at each step by every writer of the process; null for none. Not for production.
    static void setStepObserver(StepObserver observer) noexcept;

private:
    // A set uses its members' writers (and its record's) through the constructor below,
    // writeOut(), prepareRename() and handOver(), nothing else.
    friend class SafeFileSet;
    struct SetMember {};
    // A member of a set: the temporary is named after the set's key, in the key's folder. An
    // empty `targetPath` makes the set's record, a temporary that never replaces a file.
    SafeFileWriter(std::string targetPath, const std::string& keyPath, SetMember);
    void open(const std::string& temporaryOwner);
    // Writes the rest of the bytes (the buffer).
    void writeOut();
    // Writes the rest of the bytes, fsyncs (unless `sync` is false) and closes; the lock stays
    // until the rename.
    void prepareRename(bool sync = true);
    // After prepareRename(): the temporary becomes the caller's, to rename or remove; neither
    // this writer nor an interrupt removes it any more. Returns the descriptor that holds its
    // lock (-1 where the folder takes none), which the caller closes once it is done with it.
    int handOver() noexcept;
    void renameIntoPlace();

    // Writes all `size` bytes at `offset`, retrying short and interrupted writes; throws on
    // failure.
    void writeAllAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size);
    void flushBuffer();
    void releaseLock() noexcept;
    [[noreturn]] void fail(const std::string& reason, int systemError = 0) const;

    std::string m_target;      // as the caller named it (used in messages)
    std::string m_destination; // the file replaced: the target, or what its link points at
    std::string m_temp;
    int m_fd = -1;
    int m_lockFd = -1; // the temporary's lock, held from its making until after the rename
    int m_destinationLockFd = -1; // lockDestination(): the lock file beside it, until the rename
    std::string m_destinationLockName; // that file's path
    std::uint64_t m_position = 0;
    std::vector<std::uint8_t> m_buffer;
    bool m_committed = false;
    InterruptCleanup::Registration m_cleanup;
};


#include "fileio/SafeFileSet.h"
