"""A client of the GDB remote protocol in raw packets, for the desk tests that speak to the
debugger's port directly (what gdb in batch mode cannot do: Ctrl-C while the board runs,
packets gdb never sends)."""
import socket


class Remote:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port))
        self.sock.settimeout(30)
        self.data = b""

    def frame(self, payload):
        return b"$" + payload + b"#%02x" % (sum(payload) & 0xFF)

    def reply(self):
        while True:
            start = self.data.find(b"$")
            end = self.data.find(b"#", start + 1) if start >= 0 else -1
            if start >= 0 and end >= 0 and len(self.data) >= end + 3:
                payload, self.data = self.data[start + 1:end], self.data[end + 3:]
                self.sock.sendall(b"+")
                return payload
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("the stub closed the connection")
            self.data += chunk

    def ask(self, payload):
        self.sock.sendall(self.frame(payload))
        return self.reply()
