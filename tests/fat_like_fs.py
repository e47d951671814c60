#!/usr/bin/env python3
"""A FAT-like file system for the tests: every file and folder of BACKING,
seen at MOUNTPOINT through FUSE, without what FAT lacks on Linux.

- No modes: files show as 0644, folders as 0755, and setting a mode fails
  (ENOSYS by default, as seen through a FUSE driver for FAT; --chmod-error
  EPERM gives what the kernel's own FAT driver says to a change).
- No hard links and no symbolic links: both fail with EPERM.
- No files without a name: the kernel asks for O_TMPFILE through FUSE's
  tmpfile request, which the libfuse 2 library behind fusepy does not know,
  so the kernel refuses it (EOPNOTSUPP) and a program must name its
  temporary files.
- No owners to change (chown fails with EPERM), no extended attributes.
- A file removed while open is gone at once (hard_remove): libfuse's own
  hidden renames would leave names FAT never shows.

Unlike FAT, letter case matters and names are not shortened: the tests
here are about the modes, the links and the times. Times keep their full
precision, or with --fat-times FAT's: whole even seconds, rounded down, so
that a file written twice within the same 2 seconds shows the same time.

A torn read, on request (--tear NAME NEW AT): while the file NEW is there,
the reads of /NAME give its bytes as they are up to byte AT; the first read
that reaches AT stops there, and /NAME is then written again in place with
the bytes of NEW (its length may differ), as an editor saves over the file
in the middle of a program's read, and NEW is removed: the tear is spent,
the next one is asked for by making NEW again. (A read may be cut into
pieces on its way, at the end of a page of the program's buffer, as Wine's
are: the tear comes at AT all the same.) The rest of that read brings the new text, so the
program holds the front of the old text and the back of the new one. With
--tear each read of the program reaches the file system (no page cache),
and a stat sees the new text at once (no cached attributes), as on a disk.

    fat_like_fs.py --probe
        exits 0 when fusepy and libfuse can be loaded, else says why (1)
    fat_like_fs.py [--chmod-error NAME] [--log FILE] [--ready-fd FD]
                   [--parent PID] [--tear NAME NEW AT] [--fat-times]
                   BACKING MOUNTPOINT
        mounts, writes "mounted" on FD (stdout by default) once requests are
        served, and serves them until unmounted (fusermount -u MOUNTPOINT)
        or, with --parent, until the process PID that started it ends: a
        test killed outright leaves no mount behind

With --log, each refused request and each file created is written to FILE,
one line each: "create /NAME", "refused chmod /NAME ENOSYS"; and each tear:
"tore /NAME at AT".
"""

import argparse
import errno
import os
import stat
import sys


def load_fusepy():
    # Debian names the module fusepy; installed by pip, it is fuse, a name
    # that another binding (fuse-python) uses too.
    try:
        import fusepy as module
    except ImportError:
        import fuse as module
    if not hasattr(module, "FUSE") or not hasattr(module, "Operations"):
        raise ImportError("the fuse module found is not fusepy")
    return module


class FatLike:
    def __init__(self, fusepy, backing, chmod_error, log, ready_fd, tear, fat_times):
        self.fusepy = fusepy
        self.fat_times = fat_times
        self.tear = tear  # (path, file of the new bytes, bytes read before), or None
        self.ready_fd = ready_fd
        self.backing = os.path.realpath(backing)
        self.chmod_error = chmod_error
        self.log = log
        self.use_ns = True

    def __call__(self, op, *args):
        method = getattr(self, op, None)
        if method is None:
            raise self.fusepy.FuseOSError(errno.ENOSYS)
        return method(*args)

    def note(self, line):
        if self.log:
            self.log.write(line + "\n")
            self.log.flush()

    def refuse(self, op, path, error):
        self.note("refused %s %s %s" % (op, path, errno.errorcode[error]))
        raise self.fusepy.FuseOSError(error)

    def real(self, path):
        return os.path.join(self.backing, path.lstrip("/"))

    # The connection is up: requests are served from here on.
    def init(self, path):
        os.write(self.ready_fd, b"mounted\n")
        if self.ready_fd != 1:
            os.close(self.ready_fd)

    def destroy(self, path):
        pass

    def getattr(self, path, fi=None):
        st = os.fstat(fi.fh) if fi else os.lstat(self.real(path))
        if stat.S_ISDIR(st.st_mode):
            mode, links = stat.S_IFDIR | 0o755, 2
        else:
            mode, links = stat.S_IFREG | 0o644, 1
        return {
            "st_mode": mode,
            "st_nlink": links,
            "st_size": st.st_size,
            "st_uid": st.st_uid,
            "st_gid": st.st_gid,
            "st_atime": self.time(st.st_atime_ns),
            "st_mtime": self.time(st.st_mtime_ns),
            "st_ctime": self.time(st.st_ctime_ns),
        }

    # A time in nanoseconds as the file system keeps it.
    def time(self, ns):
        return ns - ns % 2000000000 if self.fat_times else ns

    def access(self, path, amode):
        if not os.path.lexists(self.real(path)):
            raise self.fusepy.FuseOSError(errno.ENOENT)
        return 0

    def opendir(self, path):
        return 0

    def releasedir(self, path, fh):
        return 0

    def readdir(self, path, fh):
        return [".", ".."] + sorted(os.listdir(self.real(path)))

    def fsyncdir(self, path, datasync, fh):
        fd = os.open(self.real(path), os.O_RDONLY | os.O_DIRECTORY)
        try:
            os.fsync(fd)
        finally:
            os.close(fd)
        return 0

    def mkdir(self, path, mode):
        os.mkdir(self.real(path), 0o755)

    def rmdir(self, path):
        os.rmdir(self.real(path))

    def unlink(self, path):
        os.unlink(self.real(path))

    def rename(self, old, new):
        os.rename(self.real(old), self.real(new))
        self.note("rename to %s from %s" % (new, old))

    def link(self, target, source):
        self.refuse("link", target, errno.EPERM)

    def symlink(self, target, source):
        self.refuse("symlink", target, errno.EPERM)

    def readlink(self, path):
        raise self.fusepy.FuseOSError(errno.EINVAL)

    def mknod(self, path, mode, dev):
        self.refuse("mknod", path, errno.EPERM)

    def chmod(self, path, mode):
        self.refuse("chmod", path, self.chmod_error)

    def chown(self, path, uid, gid):
        if uid == -1 and gid == -1:
            return 0
        self.refuse("chown", path, errno.EPERM)

    def utimens(self, path, times=None):
        if times is None:
            os.utime(self.real(path))
        else:
            os.utime(self.real(path), ns=times)

    def truncate(self, path, length, fi=None):
        if fi:
            os.ftruncate(fi.fh, length)
        else:
            os.truncate(self.real(path), length)

    def create(self, path, mode, fi):
        fi.fh = os.open(self.real(path), fi.flags | os.O_CREAT, 0o644)
        self.note("create %s" % path)
        return 0

    def open(self, path, fi):
        fi.fh = os.open(self.real(path), fi.flags & ~(os.O_CREAT | os.O_EXCL | os.O_NOCTTY))
        if self.tear:
            fi.direct_io = 1
        return 0

    def read(self, path, size, offset, fi):
        if (self.tear and path == self.tear[0] and offset + size >= self.tear[2]
                and os.path.exists(self.tear[1])):
            return self.tear_read(path, size, offset, fi)
        return os.pread(fi.fh, size, offset)

    # The front of the file as it is, then the file written again in place.
    def tear_read(self, path, size, offset, fi):
        _, new, at = self.tear
        front = os.pread(fi.fh, max(0, at - offset), offset)
        with open(new, "rb") as f:
            text = f.read()
        os.unlink(new)
        fd = os.open(self.real(path), os.O_WRONLY | os.O_TRUNC)
        try:
            os.write(fd, text)
        finally:
            os.close(fd)
        self.note("tore %s at %d" % (path, offset + len(front)))
        return front

    def write(self, path, data, offset, fi):
        return os.pwrite(fi.fh, data, offset)

    def flush(self, path, fi):
        return 0

    def fsync(self, path, datasync, fi):
        if datasync:
            os.fdatasync(fi.fh)
        else:
            os.fsync(fi.fh)
        return 0

    def release(self, path, fi):
        os.close(fi.fh)
        return 0

    def statfs(self, path):
        sv = os.statvfs(self.real(path))
        keys = ("f_bsize", "f_frsize", "f_blocks", "f_bfree", "f_bavail", "f_files", "f_ffree",
                "f_favail", "f_namemax")
        return {key: getattr(sv, key) for key in keys}

    def getxattr(self, path, name, position=0):
        raise self.fusepy.FuseOSError(errno.ENOTSUP)

    def listxattr(self, path):
        return []

    def setxattr(self, path, name, value, options, position=0):
        raise self.fusepy.FuseOSError(errno.ENOTSUP)

    def removexattr(self, path, name):
        raise self.fusepy.FuseOSError(errno.ENOTSUP)


def end_with_parent(parent):
    # The kernel sends SIGTERM when the parent ends; libfuse then leaves its
    # loop and unmounts. A parent gone already is seen as a new parent.
    import ctypes
    import signal
    PR_SET_PDEATHSIG = 1
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_PDEATHSIG, int(signal.SIGTERM), 0, 0, 0) != 0:
        return False
    return os.getppid() == parent


def main():
    parser = argparse.ArgumentParser(description="A FAT-like FUSE pass-through for the tests.")
    parser.add_argument("--probe", action="store_true")
    parser.add_argument("--chmod-error", default="ENOSYS", choices=sorted(errno.errorcode.values()))
    parser.add_argument("--log")
    parser.add_argument("--ready-fd", type=int, default=1)
    parser.add_argument("--parent", type=int)
    parser.add_argument("--tear", nargs=3, metavar=("NAME", "NEW", "AT"))
    parser.add_argument("--fat-times", action="store_true")
    parser.add_argument("backing", nargs="?")
    parser.add_argument("mountpoint", nargs="?")
    args = parser.parse_args()
    try:
        fusepy = load_fusepy()
    except (ImportError, OSError) as e:
        sys.stderr.write("fat_like_fs: cannot load fusepy: %s\n" % e)
        return 1
    if args.probe:
        return 0
    if not args.backing or not args.mountpoint:
        parser.error("BACKING and MOUNTPOINT are needed")
    if args.parent is not None and not end_with_parent(args.parent):
        sys.stderr.write("fat_like_fs: cannot follow the process %d\n" % args.parent)
        return 1
    log = open(args.log, "a") if args.log else None
    tear = None
    options = {}
    if args.tear:
        name, new, at = args.tear
        tear = ("/" + name.lstrip("/"), os.path.abspath(new), int(at))
    if args.tear or args.fat_times:
        options = {"attr_timeout": 0, "entry_timeout": 0}
    operations = FatLike(fusepy, args.backing, getattr(errno, args.chmod_error), log,
                          args.ready_fd, tear, args.fat_times)
    try:
        fusepy.FUSE(operations, args.mountpoint, raw_fi=True, foreground=True, nothreads=True,
                    hard_remove=True, fsname="fat_like", subtype="fat_like", **options)
    except RuntimeError as e:
        sys.stderr.write("fat_like_fs: cannot mount %s: %s\n" % (args.mountpoint, e))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
