#!/usr/bin/env bash
# PerfGraph's mail destination: a local SMTP server (Debian's aiosmtpd, on a
# free loopback port, keeping what it receives in a maildir), the mail
# settings written with qvnreg, and a mail job of perfgraph.ini that sends
# last week's daily chart as a PDF attachment. Runs after the PerfGraph part,
# whose installation, data and web directories it uses.
set -euo pipefail
source "$SRC/scripts/demo-lib.sh"
INSTALL="$DEMO/perfgraph"
MAILDIR="$DEMO/mailbox"
PYTHON=/usr/bin/python3

if ! "$PYTHON" -c 'import aiosmtpd' 2>/dev/null; then
  echo "== skipped: python3-aiosmtpd is not installed (apt-get install python3-aiosmtpd)"
  exit 0
fi

PORT=$("$PYTHON" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
echo "== a local SMTP server (aiosmtpd) on 127.0.0.1:$PORT, mails into $MAILDIR"
mkdir -p "$MAILDIR"/new "$MAILDIR"/cur "$MAILDIR"/tmp
"$PYTHON" -m aiosmtpd -n -l "127.0.0.1:$PORT" -c aiosmtpd.handlers.Mailbox "$MAILDIR" &
SERVER=$!
trap 'kill "$SERVER" 2>/dev/null; wait "$SERVER" 2>/dev/null || true' EXIT
for _ in $(seq 50); do   # at most 5 s until it listens
  "$PYTHON" -c "import socket; socket.create_connection(('127.0.0.1', $PORT), 1).close()" 2>/dev/null && break
  sleep 0.1
done

echo
echo "== the mail settings, in HKEY_CURRENT_USER\\Software\\Keldane\\Quorvane\\Mail"
"$BIN/qvnreg" add 'HKCU\Software\Keldane\Quorvane\Mail' /v Server /d "smtp://127.0.0.1:$PORT" /f >/dev/null
"$BIN/qvnreg" add 'HKCU\Software\Keldane\Quorvane\Mail' /v From /d 'Quorvane reports <reports@example.com>' /f >/dev/null
"$BIN/qvnreg" query 'HKCU\Software\Keldane\Quorvane\Mail'

echo
echo "== a mail job: the daily line chart of map Main as PDF, to two recipients and a copy"
cat >> "$INSTALL/perfgraph.ini" <<'INI'

[MailDaily]
ARGS=-rqvnstatdaily.rpt -oascend -s20010312 -e20010318 -x2
QUERY={_.MAPNAME} like ["Main.qvm"]
DESCRIPTION=Daily figures of map Main, 12 to 18 March 2001
MAPI_To=noc@example.com; lead@example.com
MAPI_CC=archive@example.com
MAPI_Subject=Daily performance, map Main
INI
cd "$INSTALL"
rm -f "$INSTALL/perfgraph.out"
"$BIN/PerfGraph" MailDaily 2>/dev/null && code=0 || code=$?
echo "   PerfGraph MailDaily: exit code $code"
[ -f "$INSTALL/perfgraph.out" ] && { echo "   perfgraph.out:"; cat "$INSTALL/perfgraph.out"; }

echo
echo "== what the server received"
for mail in "$MAILDIR"/new/*; do
  [ -e "$mail" ] || { echo "   no mail"; break; }
  "$PYTHON" - "$mail" <<'PY'
import email, email.policy, sys
message = email.message_from_binary_file(open(sys.argv[1], "rb"), policy=email.policy.default)
for name in ("From", "To", "Cc", "Subject", "Date"):
    print("   %s: %s" % (name, message[name]))
print("   text: %s" % message.get_body(preferencelist=("plain",)).get_content().strip())
for part in message.iter_attachments():
    data = part.get_payload(decode=True)
    print("   attachment: %s, %s, %d bytes, starts %r" % (part.get_filename(), part.get_content_type(),
                                                        len(data), data[:8]))
PY
done
