// Java's charsets converting between a Unicode form and Big5-HKSCS, for the
// benchmark scripts: a file end to end, or a text in memory again and again.
//
//   java Big5Convert file FROM TO INPUT OUTPUT
//       INPUT converted into OUTPUT in blocks, as a conversion tool does.
//   java Big5Convert memory FROM TO INPUT RUNS SECONDS
//       INPUT held in memory and converted into a buffer made once, for
//       SECONDS per run, RUNS times after a first run of at least a second
//       that warms the compiler up; prints the best run's nanoseconds per character (code
//       point of the Unicode side).
//
// FROM and TO are Java charset names ("UTF-8", "UTF-16BE", "Big5-HKSCS", ...).
// Java goes through UTF-16 (its char), so each conversion is a decoding into
// chars then an encoding from them; characters without a form are replaced.
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.CharBuffer;
import java.nio.channels.FileChannel;
import java.nio.charset.Charset;
import java.nio.charset.CharsetDecoder;
import java.nio.charset.CharsetEncoder;
import java.nio.charset.CoderResult;
import java.nio.charset.CodingErrorAction;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;

public final class Big5Convert {
    private static final int BLOCK = 1 << 20;

    private static CharsetDecoder decoder(String name) {
        return Charset.forName(name).newDecoder()
                .onMalformedInput(CodingErrorAction.REPLACE)
                .onUnmappableCharacter(CodingErrorAction.REPLACE);
    }

    private static CharsetEncoder encoder(String name) {
        return Charset.forName(name).newEncoder()
                .onMalformedInput(CodingErrorAction.REPLACE)
                .onUnmappableCharacter(CodingErrorAction.REPLACE);
    }

    private static void drain(ByteBuffer out, FileChannel to) throws IOException {
        out.flip();
        while (out.hasRemaining())
            to.write(out);
        out.clear();
    }

    // Encodes what `chars` holds, writing each full output block.
    private static void encodeInto(CharsetEncoder enc, CharBuffer chars, boolean last,
                                   ByteBuffer out, FileChannel to) throws IOException {
        for (;;) {
            CoderResult r = enc.encode(chars, out, last);
            if (r.isOverflow()) {
                drain(out, to);
                continue;
            }
            if (r.isUnderflow())
                return;
            r.throwException();
        }
    }

    private static void file(String from, String toName, Path input, Path output)
            throws IOException {
        CharsetDecoder dec = decoder(from);
        CharsetEncoder enc = encoder(toName);
        try (FileChannel in = FileChannel.open(input, StandardOpenOption.READ);
             FileChannel to = FileChannel.open(output, StandardOpenOption.WRITE,
                     StandardOpenOption.CREATE, StandardOpenOption.TRUNCATE_EXISTING)) {
            ByteBuffer bytes = ByteBuffer.allocateDirect(BLOCK);
            CharBuffer chars = CharBuffer.allocate(BLOCK);
            ByteBuffer out = ByteBuffer.allocateDirect(BLOCK * 4);
            boolean last = false;
            while (!last) {
                last = in.read(bytes) < 0;
                bytes.flip();
                for (;;) {
                    CoderResult r = dec.decode(bytes, chars, last);
                    chars.flip();
                    encodeInto(enc, chars, false, out, to);
                    chars.compact();
                    if (r.isUnderflow())
                        break;
                    if (!r.isOverflow())
                        r.throwException();
                }
                bytes.compact();
            }
            dec.flush(chars);
            chars.flip();
            encodeInto(enc, chars, true, out, to);
            while (enc.flush(out).isOverflow())
                drain(out, to);
            drain(out, to);
        }
    }

    private static void memory(String from, String toName, Path input, int runs, double seconds)
            throws IOException {
        CharsetDecoder dec = decoder(from);
        CharsetEncoder enc = encoder(toName);
        ByteBuffer bytes = ByteBuffer.wrap(Files.readAllBytes(input));
        CharBuffer chars = CharBuffer.allocate(bytes.capacity() + 16);
        ByteBuffer out = ByteBuffer.allocate(bytes.capacity() * 4 + 16);
        long codePoints = 0;
        double best = Double.MAX_VALUE;
        for (int run = 0; run <= runs; run++) {
            long n = 0;
            long start = System.nanoTime();
            long end;
            do {
                bytes.rewind();
                chars.clear();
                out.clear();
                dec.reset();
                enc.reset();
                dec.decode(bytes, chars, true);
                dec.flush(chars);
                chars.flip();
                enc.encode(chars, out, true);
                enc.flush(out);
                n++;
                end = System.nanoTime();
            } while (end - start < (run == 0 ? Math.max(seconds, 1.0) : seconds) * 1e9);
            if (run == 0) {
                chars.rewind();
                codePoints = Character.codePointCount(chars, 0, chars.length());
                continue;
            }
            best = Math.min(best, (double) (end - start) / n);
        }
        System.out.printf("%.3f ns/char, %d chars%n", best / codePoints, codePoints);
    }

    public static void main(String[] args) throws IOException {
        if (args.length == 5 && args[0].equals("file")) {
            file(args[1], args[2], Path.of(args[3]), Path.of(args[4]));
        } else if (args.length == 6 && args[0].equals("memory")) {
            memory(args[1], args[2], Path.of(args[3]), Integer.parseInt(args[4]),
                    Double.parseDouble(args[5]));
        } else {
            System.err.println("usage: Big5Convert file FROM TO INPUT OUTPUT\n"
                    + "       Big5Convert memory FROM TO INPUT RUNS SECONDS");
            System.exit(2);
        }
    }
}
