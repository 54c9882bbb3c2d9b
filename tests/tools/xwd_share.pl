# Reads an X window dump (xwd, 24 or 32 bits a pixel) on standard input, cuts out the rectangle
# X Y WIDTH HEIGHT, writes it as a PNG file and prints the share of its pixels that are a strong
# blue (blue above 100, red and green below 80), with three decimals.
use strict;
use warnings;
use Compress::Zlib;

my ($x0, $y0, $w, $h, $png) = @ARGV;
die "usage: xwd_share.pl X Y WIDTH HEIGHT OUT.png\n" unless defined $png;
binmode STDIN;
local $/;
my $data = <STDIN>;
my @f = unpack("N25", $data);
my ($headerSize, $width, $height, $byteOrder, $bitsPerPixel, $bytesPerLine, $colors) =
  @f[0, 4, 5, 7, 11, 12, 19];
die "unsupported pixel size $bitsPerPixel\n" unless $bitsPerPixel == 24 || $bitsPerPixel == 32;
my $size = $bitsPerPixel / 8;
my $start = $headerSize + 12 * $colors;
$w = $width - $x0 if $x0 + $w > $width;
$h = $height - $y0 if $y0 + $h > $height;
my ($blue, $raw) = (0, "");
for my $y ($y0 .. $y0 + $h - 1) {
  $raw .= "\0";
  my $line = substr($data, $start + $y * $bytesPerLine + $x0 * $size, $w * $size);
  for my $x (0 .. $w - 1) {
    my @p = unpack("C$size", substr($line, $x * $size, $size));
    my ($r, $g, $b) = $byteOrder == 0 ? @p[2, 1, 0] : @p[$size - 3 .. $size - 1];
    $blue++ if $b > 100 && $r < 80 && $g < 80;
    $raw .= pack("C3", $r, $g, $b);
  }
}
sub Chunk {
  my ($type, $body) = @_;
  return pack("N", length $body) . $type . $body . pack("N", crc32($type . $body));
}
open(my $out, ">", $png) or die "cannot write $png: $!\n";
binmode $out;
print $out "\x89PNG\r\n\x1a\n", Chunk("IHDR", pack("NNCCCCC", $w, $h, 8, 2, 0, 0, 0)),
  Chunk("IDAT", compress($raw)), Chunk("IEND", "");
close $out;
printf "%.3f\n", $w * $h ? $blue / ($w * $h) : 0;
