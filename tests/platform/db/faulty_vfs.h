/*
 * Lets a test make SQLite's disk writes fail on demand. The constructor registers a copy of the
 * default VFS whose open wraps each real file, and the wrapper forwards every file operation
 * except a write made while the switch is on. Create the object before opening the database and
 * destroy it after closing, because open files point into it.
 */
#pragma once

#include <sqlite3.h>

#include <atomic>

namespace tavoni::db::test {

/// A VFS in front of the default one that fails every write with SQLITE_IOERR_WRITE while `failWrites` is set,
/// as a full or failing disk would. It is the default VFS for as long as it lives, so Database::open uses it.
class FaultyVfs
{
public:
    FaultyVfs();
    ~FaultyVfs();
    // SQLite and the open files hold the address of this object's members, so a copy would not be
    // the registered one.
    FaultyVfs(const FaultyVfs &) = delete;
    FaultyVfs &operator=(const FaultyVfs &) = delete;

    // Atomic, so a test can flip the switch while another thread writes.
    std::atomic<bool> failWrites { false };
    std::atomic<int> failedWrites { 0 };

private:
    // SQLite sees only `base`, which must stay the first member because its pointer is cast back
    // to File. The real file's own storage follows directly behind this struct.
    struct File
    {
        sqlite3_file base;
        sqlite3_file *real;
        FaultyVfs *owner;
    };

    static int open(sqlite3_vfs *vfs, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags);
    static int write(sqlite3_file *file, const void *data, int amount, sqlite3_int64 offset);
    static sqlite3_file *real(sqlite3_file *file) { return reinterpret_cast<File *>(file)->real; }

    sqlite3_vfs *base_;
    sqlite3_vfs vfs_ {};
    sqlite3_io_methods methods_ {};
};

inline FaultyVfs::FaultyVfs()
    : base_(sqlite3_vfs_find(nullptr))
{
    // The copy keeps the default implementation of everything not replaced below, such as deleting
    // files.
    vfs_ = *base_;
    vfs_.zName = "tavoni-faulty";
    // SQLite allocates this many bytes per file. If File takes 24 and the default VFS asks for
    // 120, that makes 144, with the real file starting at byte 24.
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + base_->szOsFile;
    // The static open function finds its object through this pointer.
    vfs_.pAppData = this;
    vfs_.xOpen = &FaultyVfs::open;
    vfs_.pNext = nullptr;

    // Every file method but the write passes straight to the real file.
    methods_.iVersion = 3;
    methods_.xClose = [](sqlite3_file *f) {
        const int rc = real(f)->pMethods->xClose(real(f));
        f->pMethods = nullptr;
        return rc;
    };
    methods_.xRead = [](sqlite3_file *f, void *data, int amount, sqlite3_int64 offset) {
        return real(f)->pMethods->xRead(real(f), data, amount, offset);
    };
    methods_.xWrite = &FaultyVfs::write;
    methods_.xTruncate
        = [](sqlite3_file *f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); };
    methods_.xSync = [](sqlite3_file *f, int flags) { return real(f)->pMethods->xSync(real(f), flags); };
    methods_.xFileSize
        = [](sqlite3_file *f, sqlite3_int64 *size) { return real(f)->pMethods->xFileSize(real(f), size); };
    methods_.xLock = [](sqlite3_file *f, int level) { return real(f)->pMethods->xLock(real(f), level); };
    methods_.xUnlock = [](sqlite3_file *f, int level) { return real(f)->pMethods->xUnlock(real(f), level); };
    methods_.xCheckReservedLock
        = [](sqlite3_file *f, int *out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); };
    methods_.xFileControl
        = [](sqlite3_file *f, int op, void *arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); };
    methods_.xSectorSize = [](sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); };
    methods_.xDeviceCharacteristics
        = [](sqlite3_file *f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); };
    // The index of the write-ahead log lives in shared memory and does not pass through xWrite, so
    // `failWrites` leaves it alone.
    methods_.xShmMap = [](sqlite3_file *f, int page, int size, int extend, void volatile **out) {
        return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
    };
    methods_.xShmLock = [](sqlite3_file *f, int offset, int n, int flags) {
        return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
    };
    methods_.xShmBarrier = [](sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); };
    methods_.xShmUnmap = [](sqlite3_file *f, int remove) { return real(f)->pMethods->xShmUnmap(real(f), remove); };
    methods_.xFetch = [](sqlite3_file *f, sqlite3_int64 offset, int amount, void **out) {
        return real(f)->pMethods->xFetch(real(f), offset, amount, out);
    };
    methods_.xUnfetch = [](sqlite3_file *f, sqlite3_int64 offset, void *page) {
        return real(f)->pMethods->xUnfetch(real(f), offset, page);
    };

    sqlite3_vfs_register(&vfs_, 1);
}

inline FaultyVfs::~FaultyVfs()
{
    // The default VFS was never unregistered. Registering it again only makes it the default once
    // more.
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(base_, 1);
}

inline int FaultyVfs::open(sqlite3_vfs *vfs, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *self = static_cast<FaultyVfs *>(vfs->pAppData);
    auto *wrapper = reinterpret_cast<File *>(file);
    // SQLite calls xClose on a file whose pMethods is set, even after a failed open. It therefore
    // stays null until the real file is open and has methods to forward to.
    wrapper->base.pMethods = nullptr;
    wrapper->real = reinterpret_cast<sqlite3_file *>(wrapper + 1);
    wrapper->owner = self;
    // The default VFS gets its own pointer here, not the copy, whose pAppData now means something
    // else.
    const int rc = self->base_->xOpen(self->base_, name, wrapper->real, flags, outFlags);
    if (rc == SQLITE_OK && wrapper->real->pMethods)
        wrapper->base.pMethods = &self->methods_;
    return rc;
}

inline int FaultyVfs::write(sqlite3_file *file, const void *data, int amount, sqlite3_int64 offset)
{
    auto *wrapper = reinterpret_cast<File *>(file);
    // A failing write returns before the real file is touched, so nothing of it reaches the disk,
    // and the counter lets a test confirm that the fault was hit.
    if (wrapper->owner->failWrites) {
        ++wrapper->owner->failedWrites;
        return SQLITE_IOERR_WRITE;
    }
    return wrapper->real->pMethods->xWrite(wrapper->real, data, amount, offset);
}

} // namespace tavoni::db::test
