#!/usr/bin/env python3
"""Converts a folder tree of text files from one encoding to another with
Python's codecs on a dask.distributed cluster, one task per file.

  scripts/dask-convert.py SRC DST [--from ENC] [--to ENC] [--errors HANDLER]
                          [--scheduler ADDRESS | --workers N] [--pattern GLOB]

Defaults: from utf-8 to big5hkscs2008, errors strict, a LocalCluster of
--workers 4 processes on this machine when no --scheduler is given. With
--scheduler tcp://HOST:8786 the tasks go to that cluster's workers, which must
see SRC and DST at the same paths (a shared file system) and have the codec:
with the package big5hkscs2008 installed in their interpreter, its start-up
hook registers it, so no task imports anything.

Each file goes to the same relative path under DST, through a temporary file
that is renamed once the whole file has converted: a file that fails leaves no
output and its error is printed (file, position, reason); the others go on.
Exit status: 0 when every file converted, 1 when any failed, 2 for usage.
"""

import argparse
import codecs
import os
import sys
from pathlib import Path


def convert_one(src_root, dst_root, rel, from_enc, to_enc, errors):
    """Runs on a worker: converts one file; returns (rel, error or None)."""
    src = os.path.join(src_root, rel)
    dst = os.path.join(dst_root, rel)
    try:
        with open(src, "rb") as f:
            data = f.read()
        try:
            text = data.decode(from_enc, errors)
        except UnicodeDecodeError as e:
            return rel, "cannot decode byte offset %d as %s: %s" % (e.start, from_enc, e.reason)
        try:
            out = text.encode(to_enc, errors)
        except UnicodeEncodeError as e:
            return rel, "character %d (U+%04X) cannot be encoded in %s: %s" % (
                e.start, ord(e.object[e.start]), to_enc, e.reason)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        tmp = "%s.%d.tmp" % (dst, os.getpid())
        try:
            with open(tmp, "wb") as f:
                f.write(out)
            os.replace(tmp, dst)
        except BaseException:
            if os.path.exists(tmp):
                os.unlink(tmp)
            raise
        return rel, None
    except (OSError, LookupError) as e:
        return rel, str(e)


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("src", type=Path)
    p.add_argument("dst", type=Path)
    p.add_argument("--from", dest="from_enc", default="utf-8")
    p.add_argument("--to", dest="to_enc", default="big5hkscs2008")
    p.add_argument("--errors", default="strict")
    p.add_argument("--pattern", default="*", help="file names to convert (default: all)")
    where = p.add_mutually_exclusive_group()
    where.add_argument("--scheduler", help="address of a running dask.distributed scheduler")
    where.add_argument("--workers", type=int, default=4,
                       help="worker processes of the LocalCluster (default 4)")
    args = p.parse_args(argv)
    for enc in (args.from_enc, args.to_enc):
        try:
            codecs.lookup(enc)
        except LookupError:
            # The client needs the codec too only to fail early; workers decide.
            print("dask-convert: unknown encoding here: %s" % enc, file=sys.stderr)
            return 2
    if not args.src.is_dir():
        print("dask-convert: %s is not a folder" % args.src, file=sys.stderr)
        return 2

    src_root = str(args.src.resolve())
    dst_root = str(args.dst.resolve())
    rels = sorted(str(f.relative_to(args.src)) for f in args.src.rglob(args.pattern)
                  if f.is_file())

    from dask.distributed import Client, LocalCluster, as_completed

    cluster = None
    if args.scheduler:
        client = Client(args.scheduler)
    else:
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                               host="127.0.0.1", dashboard_address=None)
        client = Client(cluster)
    try:
        workers = len(client.scheduler_info()["workers"])
        futures = client.map(convert_one, [src_root] * len(rels), [dst_root] * len(rels), rels,
                             [args.from_enc] * len(rels), [args.to_enc] * len(rels),
                             [args.errors] * len(rels), pure=False)
        failed = []
        for future in as_completed(futures):
            rel, error = future.result()
            if error is not None:
                failed.append(rel)
                print("dask-convert: %s: %s" % (rel, error), file=sys.stderr)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    print("%d of %d files converted on %d workers, %d failed"
          % (len(rels) - len(failed), len(rels), workers, len(failed)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
