#!/usr/bin/env python3
"""Writes what Python's email package (policy default) reads from each EML
file of a folder, as the table EmlReadingTest compares CEMLFile with.

Usage: eml_expected.py CORPUS_EML_FOLDER > tests/data/eml/expected.tsv

One line per value: file, field, value. In values a backslash, tab, line
feed and carriage return are written \\\\, \\t, \\n and \\r. Lists are joined
with "; ". Bodies lose their carriage returns and trailing white space.
Bodies and attachments are picked by the same rule as MimeMessage: the
first inline text/plain and text/html parts without a file name are the
bodies, parts with a Content-ID or Content-Location inside a
multipart/related are inline items, every other leaf (and every attached
message) is an attachment.
"""
import email
import email.policy
import email.utils
import os
import sys

MESSAGE_TYPES = ('message/rfc822', 'message/news', 'message/global')


def one_line(text):
    return ' '.join(str(text).replace('\t', ' ').splitlines()).strip() if text else ''


def mailboxes(msg, name):
    try:
        header = msg[name]
        return list(header.addresses) if header is not None else []
    except Exception:
        return []


def recipients(msg, name):
    out = []
    for a in mailboxes(msg, name):
        dn, addr = one_line(a.display_name), one_line(a.addr_spec)
        out.append(f'{dn} <{addr}>' if dn else addr)
    return out


def sender(msg):
    for name in ('CKX-Bounce-Address', 'Sender'):
        found = mailboxes(msg, name)
        if found:
            return found[0].addr_spec
        if msg[name]:
            return one_line(msg[name])
    return ''


def text_of(part):
    try:
        text = part.get_content()
    except Exception:
        raw = part.get_payload(decode=True) or b''
        try:
            text = raw.decode('utf-8')
        except UnicodeDecodeError:
            text = raw.decode('cp1252', errors='replace')
    if not isinstance(text, str):
        return ''
    return '\n'.join(line.rstrip() for line in text.replace('\r', '').lstrip('\ufeff').split('\n')).rstrip()


def default_extension(part):
    ctype = part.get_content_type()
    if ctype == 'message/rfc822':
        return '.eml'
    if ctype == 'text/html':
        return '.htm'
    if part.get_content_maintype() == 'text':
        return '.txt'
    return '.bin'


def classify(msg):
    found = {'plain': None, 'html': None, 'attachments': []}

    def walk(part, in_related):
        ctype = part.get_content_type()
        if part.get_content_maintype() == 'multipart' and part.is_multipart():
            for child in part.get_payload():
                walk(child, ctype == 'multipart/related')
            return
        attachment = part.get_content_disposition() == 'attachment'
        leaf = ctype not in MESSAGE_TYPES
        if leaf and not attachment and not part.get_filename():
            if found['plain'] is None and ctype == 'text/plain':
                found['plain'] = part
                return
            if found['html'] is None and ctype == 'text/html':
                found['html'] = part
                return
        if in_related and not attachment and leaf and (part['Content-ID'] or part['Content-Location']):
            return
        found['attachments'].append(part)

    walk(msg, False)
    return found


def gmt_date(msg):
    try:
        when = email.utils.parsedate_to_datetime(str(msg['Date']))
    except Exception:
        return ''
    if when is None or when.tzinfo is None:
        return ''
    return email.utils.format_datetime(when.astimezone(__import__('datetime').timezone.utc)).replace('-0000', 'GMT').replace('+0000', 'GMT')


def escape(text):
    return text.replace('\\', '\\\\').replace('\t', '\\t').replace('\n', '\\n').replace('\r', '\\r')


def main(folder):
    for name in sorted(os.listdir(folder)):
        if not name.lower().endswith('.eml'):
            continue
        with open(os.path.join(folder, name), 'rb') as f:
            msg = email.message_from_binary_file(f, policy=email.policy.default)
        parts = classify(msg)
        froms = mailboxes(msg, 'From')
        names = []
        for i, part in enumerate(parts['attachments']):
            names.append(part.get_filename() or f'attachment{i + 1}{default_extension(part)}')
        values = [
            ('from-name', one_line(froms[0].display_name) if froms else ''),
            ('from-address', froms[0].addr_spec if froms else ''),
            ('sender', sender(msg)),
            ('to', '; '.join(recipients(msg, 'To'))),
            ('cc', '; '.join(recipients(msg, 'Cc'))),
            ('bcc', '; '.join(recipients(msg, 'Bcc'))),
            ('subject', one_line(msg['Subject'])),
            ('date-gmt', gmt_date(msg)),
            ('attachments', '; '.join(names)),
            ('plain', text_of(parts['plain']) if parts['plain'] is not None else ''),
            ('html', text_of(parts['html']) if parts['html'] is not None else ''),
        ]
        for field, value in values:
            print(f'{name}\t{field}\t{escape(value)}')


if __name__ == '__main__':
    main(sys.argv[1])
