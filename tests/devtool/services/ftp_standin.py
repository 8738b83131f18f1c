#!/usr/bin/python3
"""Loopback FTP stand-in: ftp_standin.py ROOT USER PASSWORD [diskfull].

Listens on 127.0.0.1 (a free port, printed as the first line of standard output) with one user
whose home is ROOT. With "diskfull" every STOR is answered "552 Disk full".
"""
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

logging.disable(logging.CRITICAL)
root, user, password = sys.argv[1], sys.argv[2], sys.argv[3]
full = len(sys.argv) > 4 and sys.argv[4] == "diskfull"


class Handler(FTPHandler):
    def ftp_STOR(self, file, mode="w"):
        if full:
            self.respond("552 Disk full, requested action aborted")
            return
        return super().ftp_STOR(file, mode)


authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmw")
Handler.authorizer = authorizer
Handler.passive_ports = None
Handler.auth_failed_timeout = 0
server = FTPServer(("127.0.0.1", 0), Handler)
print(server.address[1], flush=True)
server.serve_forever()
