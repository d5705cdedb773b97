"""The Windows programs under wine, headless, in a private prefix made for
one test session and removed after it. The wine server stays up for the
session, so each run after the first starts in a fraction of a second."""
import os
import shutil
import subprocess
import tempfile


def windows_path(path):
    """A Linux path as wine's programs see it, on drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def silent_failure(argv, r):
    """Wine, rarely and on a loaded machine, ends a program with status 1
    before it writes a byte. Such a run of one of the programs is worth one
    more try: a fault of the program's own gives the same run twice. Not of
    cmd.exe, whose scripts change the drives."""
    program = os.path.basename(os.fsdecode(argv[0])).lower()
    return r.returncode != 0 and r.stdout == b"" and program not in ("cmd", "cmd.exe")


class WineSession:
    def __init__(self, uid=None):
        """uid: run wine as that user (root may drop to one), in a prefix of
        its own."""
        self.prefix = tempfile.mkdtemp(prefix="wine-")
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        self.runner = []
        if uid is not None:
            os.chown(self.prefix, uid, uid)
            self.env["HOME"] = self.prefix
            self.runner = ["setpriv", "--reuid=%d" % uid, "--regid=%d" % uid, "--clear-groups", "--"]
        self.start(["wineboot", "-i"])

    def start(self, boot):
        """The server, kept up, and the prefix's services. These stay running
        and hold on to what they inherit: no pipe of ours reaches them."""
        subprocess.run(self.runner + ["wineserver", "-p"], env=self.env, check=True)
        subprocess.run(self.runner + boot, env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=300)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def environment(self, env):
        """env with this session's wine settings."""
        merged = dict(env)
        for k in ("WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES", "HOME"):
            merged[k] = self.env[k]
        return merged

    def command(self, argv):
        """argv of a Windows program, as a Linux command line."""
        return self.runner + ["wine"] + list(argv)

    def run(self, argv, env=None, **kw):
        r = subprocess.run(self.command(argv), env=self.environment(env or os.environ), **kw)
        if silent_failure(argv, r):
            r = subprocess.run(self.command(argv), env=self.environment(env or os.environ), **kw)
        return r

    def map_drive(self, letter, folder):
        """Drive letter ("m:") to a Linux folder; wine takes its drives in
        when its server starts, so the server starts again."""
        os.symlink(os.path.abspath(folder), os.path.join(self.prefix, "dosdevices", letter))
        subprocess.run(self.runner + ["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        subprocess.run(self.runner + ["wineserver", "-w"], env=self.env, timeout=60)
        self.start(["wineboot"])

    def close(self):
        subprocess.run(self.runner + ["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(self.prefix, ignore_errors=True)
