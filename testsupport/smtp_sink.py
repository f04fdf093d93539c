#!/usr/bin/python3
"""A mail server for the tests: SMTP on 127.0.0.1 (Debian's python3-aiosmtpd)
that keeps every mail it accepts as files, read back with Python's own email
parser, and refuses senders and recipients whose address starts with
"refused".

    smtp_sink.py FOLDER [SECONDS]

Prints "PORT <n>" once it listens on a free port. Each accepted mail becomes
the folder FOLDER/mail-<n> (n from 1, put in place whole):
    envelope.txt    "from <address>" and one "rcpt <address>" line per recipient
    headers.txt     every header as "Name: value", encoded words decoded
    body.txt        the text part, decoded
    attachments/    every attachment under its file name, decoded
    raw.eml         the mail as received
Ends when its standard input (a pipe) closes, on SIGTERM, or after SECONDS
(120).
"""
import asyncio
import email
import email.policy
import os
import signal
import stat
import sys

from aiosmtpd.smtp import SMTP


class Sink:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if address.lower().startswith("refused"):
            return "550 5.7.1 Sender address refused"
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().startswith("refused"):
            return "550 5.1.1 No such user here"
        envelope.rcpt_tos.append(address)
        envelope.rcpt_options.extend(rcpt_options)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        self.save(self.count, envelope)
        return "250 Message accepted for delivery"

    def save(self, number, envelope):
        final = os.path.join(self.folder, "mail-%d" % number)
        work = os.path.join(self.folder, ".mail-%d" % number)
        os.makedirs(os.path.join(work, "attachments"))
        raw = envelope.original_content or envelope.content
        with open(os.path.join(work, "raw.eml"), "wb") as f:
            f.write(raw)
        with open(os.path.join(work, "envelope.txt"), "w") as f:
            f.write("from %s\n" % envelope.mail_from)
            for rcpt in envelope.rcpt_tos:
                f.write("rcpt %s\n" % rcpt)
        message = email.message_from_bytes(raw, policy=email.policy.default)
        with open(os.path.join(work, "headers.txt"), "w", encoding="utf-8") as f:
            for name, value in message.items():
                f.write("%s: %s\n" % (name, value))
        body = message.get_body(preferencelist=("plain",))
        with open(os.path.join(work, "body.txt"), "w", encoding="utf-8", newline="") as f:
            f.write(body.get_content() if body is not None else "")
        for part in message.iter_attachments():
            name = os.path.basename(part.get_filename() or "unnamed")
            with open(os.path.join(work, "attachments", name), "wb") as f:
                f.write(part.get_payload(decode=True))
        os.rename(work, final)


def main():
    folder = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 120.0
    os.makedirs(folder, exist_ok=True)
    loop = asyncio.new_event_loop()
    sink = Sink(folder)
    server = loop.run_until_complete(
        loop.create_server(lambda: SMTP(sink, hostname="sink.test"), "127.0.0.1", 0))
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    if stat.S_ISFIFO(os.fstat(sys.stdin.fileno()).st_mode):
        loop.add_reader(sys.stdin.fileno(), lambda: os.read(sys.stdin.fileno(), 4096) or loop.stop())
    loop.call_later(seconds, loop.stop)
    loop.run_forever()
    server.close()


if __name__ == "__main__":
    main()
