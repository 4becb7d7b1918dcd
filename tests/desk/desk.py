"""The loopback port a starting emulator announces on its standard error."""
import time


def announced_port(err, seconds=10):
    """Reads `err` (the emulator's standard error, a file opened "w+") until it names
    127.0.0.1:PORT; None if it has not within `seconds`."""
    end = time.time() + seconds
    while time.time() < end:
        err.seek(0)
        text = err.read()
        if "127.0.0.1:" in text:
            return int(text.split("127.0.0.1:")[1].split()[0].strip("(),;:"))
        time.sleep(0.1)
    return None
