"""Runs a program as the session leader of a fresh pseudo-terminal, so that
its /dev/tty is that pty, with the pty in raw mode so that every byte
arrives as written. Standard output is the pty too, or a file."""
import os
import pty
import tty


def run_on_pty(argv, output=None, env=None):
    """Gives what the pty received and the exit status. output: a file for
    standard output instead of the pty; env: the whole environment."""
    pid, master = pty.fork()
    if pid == 0:
        try:
            tty.setraw(0)
            if output is not None:
                fd = os.open(output, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
                os.dup2(fd, 1)
                os.close(fd)
            if env is None:
                os.execv(argv[0], argv)
            os.execve(argv[0], argv, env)
        finally:
            os._exit(127)
    received = b""
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:  # EIO: the slave side is closed
            break
        if not chunk:
            break
        received += chunk
    os.close(master)
    _, status = os.waitpid(pid, 0)
    return received, os.waitstatus_to_exitcode(status)
