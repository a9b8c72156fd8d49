"""Gives an MSI that wixl made the summary that the same sources always give:

    msi-summary.py PACKAGE.msi NAMESPACE-UUID EPOCH

wixl stamps the package with a random package code (the summary's
"Revision number") and with the time it ran as the time it was created and
last saved. Here the times become EPOCH (seconds since 1970), and the package
code a UUID derived from the package's own bytes, as they are with a package
code of zeros: a new one for every change of content, the same for the same.

Written with libmsi, the library wixl itself writes the package with (Debian's
gir1.2-libmsi-1.0, through python3-gi).
"""

import hashlib
import sys
import uuid

import gi

gi.require_version("Libmsi", "1.0")
from gi.repository import Libmsi  # noqa: E402

# Windows' FILETIME: 100-nanosecond steps since 1601.
FILETIME_1970 = 116444736000000000


def set_summary(path, package_code, filetime):
    database = Libmsi.Database.new(path, Libmsi.DbFlags.TRANSACT, None)
    summary = Libmsi.SummaryInfo.new(database, 20)
    summary.set_string(Libmsi.Property.UUID, package_code)
    summary.set_filetime(Libmsi.Property.CREATED_TM, filetime)
    summary.set_filetime(Libmsi.Property.LASTSAVED_TM, filetime)
    summary.persist()
    database.commit()


def main():
    path, namespace, epoch = sys.argv[1], uuid.UUID(sys.argv[2]), int(sys.argv[3])
    filetime = FILETIME_1970 + epoch * 10_000_000
    set_summary(path, "{%s}" % uuid.UUID(int=0), filetime)
    with open(path, "rb") as package:
        digest = hashlib.sha256(package.read()).hexdigest()
    set_summary(path, "{%s}" % str(uuid.uuid5(namespace, "package " + digest)).upper(), filetime)


if __name__ == "__main__":
    main()
