# Reads what one key sends to the terminal, raw, and prints it in hex. The file named by the
# first argument is made once it is reading, so that a test knows when to type the key. Waits at
# most 10 s for the key.
open(my $tty, "+<", "/dev/tty") or die "no terminal: $!";
chomp(my $saved = `stty -g </dev/tty`);
system("stty raw -echo </dev/tty");
open(my $mark, ">", $ARGV[0]);
close($mark);
my ($bytes, $ready) = ("", "");
vec($ready, fileno($tty), 1) = 1;
if (select(my $r = $ready, undef, undef, 10) > 0) {
  select(undef, undef, undef, 0.2);
  sysread($tty, $bytes, 100);
}
system("stty $saved </dev/tty");
print unpack("H*", $bytes), "\n";
