#!/usr/bin/perl
# The measuring half of the terminal benchmark (bench/terminal_bench.sh sets up the tmux server
# and the document, then runs this). It talks to the tmux server through one control-mode client,
# so a look at a pane costs tens of microseconds instead of the ~10 ms of a new tmux client per
# capture-pane; that is what lets the first-frame times be polled finely.
#
# For each program (a window of the session, 80 x 25) it measures:
#   first_ms      time from respawn-pane until the pane shows the program's first screen, exactly
#                 (characters and colours), one value per run; runs of the programs alternate
#   first_bytes   bytes written to the terminal for that first screen (median over the runs)
#   idle_ticks    utime + stime clock ticks over the idle period (/proc/PID/stat)
#   idle_cpu_ms   CPU time over the idle period from /proc/PID/schedstat (nanosecond clock)
#   idle_wakeups  context switches over the idle period (voluntary + involuntary)
#   down_bytes    bytes written for the Down keys, all of them (pipe-pane -o)
#   pgdn_bytes    bytes written for the PgDn keys, all of them
#   vmhwm_kb      peak resident memory (VmHWM) at the end
#   first_kind_K, down_kind_K, pgdn_kind_K   the bytes of the last first frame, of the Down keys
#                 and of the PgDn keys sorted by kind K (see classify)
# and prints them as NAME.KEY=VALUE lines, one per measure.
use strict;
use warnings;
use Getopt::Long;
use IPC::Open2;
use Time::HiRes qw(time sleep);

my ($socket, $session, $work, $runs, $keys, $idle) = ('', 'bench', '', 10, 20, 5);
my @programs;  # "NAME=WINDOW"
GetOptions(
  'socket=s'  => \$socket,
  'session=s' => \$session,
  'work=s'    => \$work,
  'runs=i'    => \$runs,
  'keys=i'    => \$keys,
  'idle=f'    => \$idle,
  'program=s' => \@programs,
) or die "usage: $0 --socket S --work DIR --program NAME=WINDOW ...\n";
die "no --socket\n" unless $socket;
die "no --program\n" unless @programs;

# The command line that starts each program is in $work/NAME.cmd, one argument per line.
my %command;
my @names;
for my $p (@programs) {
  my ($name, $window) = split /=/, $p, 2;
  open my $fh, '<', "$work/$name.cmd" or die "no $work/$name.cmd\n";
  chomp(my @args = <$fh>);
  $command{$name} = { target => "$session:$window", args => \@args };
  push @names, $name;
}

# --- the control-mode client
my $client_pid = open2(my $from, my $to, 'tmux', '-L', $socket, '-f', '/dev/null', '-C',
  'attach-session', '-t', $session, '-f', 'no-output');
$to->autoflush(1);

# Quotes an argument for the tmux command parser.
sub quote {
  my $s = shift;
  $s =~ s/(["\\\$])/\\$1/g;
  return "\"$s\"";
}

# Runs a tmux command and returns its output lines; dies on an error.
sub tmux {
  my $command = shift;
  print $to "$command\n";
  my ($inside, @lines) = (0);
  while (defined(my $line = <$from>)) {
    if ($line =~ /^%begin \S+ (\d+) (\d+)/) {
      # Only blocks answering this client's commands (flags 1) count.
      $inside = $2 & 1 ? 1 : 2;
      @lines = ();
      next;
    }
    if ($line =~ /^%(end|error) /) {
      my $kind = $1;
      next if $inside != 1;
      die "tmux: $command: @lines" if $kind eq 'error';
      chomp @lines;
      return @lines;
    }
    push @lines, $line if $inside;
  }
  die "tmux control client ended\n";
}

# Lines up the answers with the questions: whatever the attach itself printed is read away.
my $marker = "sync-$$-" . int(rand(1e9));
print $to "display-message -p $marker\n";
while (defined(my $line = <$from>)) { last if $line =~ /^\Q$marker\E$/ }
while (defined(my $line = <$from>)) { last if $line =~ /^%(end|error) / }

sub screen { join "\n", tmux("capture-pane -p -e -N -t $_[0]") }

sub pane_pid { (tmux("display-message -p -t $_[0] '#{pane_pid}'"))[0] }

sub blank {
  my $target = shift;
  tmux("respawn-pane -k -t $target sleep 100000");
}

sub launch {
  my $name = shift;
  my $c = $command{$name};
  tmux("respawn-pane -k -t $c->{target} " . join ' ', map { quote($_) } @{ $c->{args} });
}

# Waits until the pane has shown the same screen for `quiet` seconds; returns that screen.
sub settle {
  my ($target, $quiet, $limit) = @_;
  my $end = time + $limit;
  my $last = screen($target);
  my $since = time;
  while (time < $end) {
    sleep 0.005;
    my $now = screen($target);
    if ($now ne $last) {
      $last = $now;
      $since = time;
    } elsif (time - $since >= $quiet) {
      return $last;
    }
  }
  die "the pane $target did not settle within $limit s\n";
}

sub pipe_start {
  my ($target, $file) = @_;
  open my $fh, '>', $file or die "$file: $!";
  close $fh;
  tmux("pipe-pane -o -t $target " . quote("cat >>'$file'"));
}

sub pipe_stop {
  my ($target, $file) = @_;
  tmux("pipe-pane -t $target");
  sleep 0.05;
  return -s $file || 0;
}

# Sorts the bytes a program wrote into kinds: text (printed characters other than spaces, UTF-8
# sequences counted in full), spaces, colours and attributes (SGR, SI, SO), cursor moves (cursor
# addressing and relative moves, CR, BS, save and restore), scrolling (scroll regions, LF, index,
# scroll up and down), erasing and inserting (EL, ED, ECH, ICH, DCH, IL, DL) and everything else
# (modes, character sets).
sub classify {
  my $file = shift;
  my %kind = map { $_ => 0 } qw(text spaces sgr cursor scroll erase other);
  open my $fh, '<:raw', $file or return %kind;
  local $/;
  my $bytes = <$fh> // '';
  pos($bytes) = 0;
  while (pos($bytes) < length $bytes) {
    if ($bytes =~ /\G(\e\[[0-9;:?>]*m|[\x0e\x0f])/gc) { $kind{sgr} += length $1 }
    elsif ($bytes =~ /\G(\e\[[0-9;]*r|\e\[[0-9]*[ST]|\eD|\eM|\n)/gc) { $kind{scroll} += length $1 }
    elsif ($bytes =~ /\G(\e\[[0-9;]*[HfABCDEFGd]|\e[78]|\r|\x08)/gc) { $kind{cursor} += length $1 }
    elsif ($bytes =~ /\G(\e\[[0-9;]*[JKX\@PLM])/gc) { $kind{erase} += length $1 }
    elsif ($bytes =~ /\G(\e\[[0-9;?>=!]*[a-zA-Z\@`{|}~]|\e[()][0-9A-Za-z]|\e.)/gcs) { $kind{other} += length $1 }
    elsif ($bytes =~ /\G( +)/gc) { $kind{spaces} += length $1 }
    elsif ($bytes =~ /\G([^\e\x00-\x1f ]+)/gc) { $kind{text} += length $1 }
    elsif ($bytes =~ /\G([\x00-\x1f])/gc) { $kind{other} += 1 }
    else { last }
  }
  return %kind;
}

sub median {
  my @v = sort { $a <=> $b } @_;
  return $v[$#v / 2] if @v % 2;
  return ($v[@v / 2 - 1] + $v[@v / 2]) / 2;
}

sub proc_cpu {
  my $pid = shift;
  open my $fh, '<', "/proc/$pid/stat" or die "process $pid is gone\n";
  my $stat = <$fh>;
  $stat =~ s/^.*\) //;
  my @f = split ' ', $stat;
  # After the name: state is field 3, so utime (14) and stime (15) are at 11 and 12 here.
  my $ticks = $f[11] + $f[12];
  open $fh, '<', "/proc/$pid/schedstat" or die;
  my ($ns) = split ' ', scalar <$fh>;
  my $switches = 0;
  open $fh, '<', "/proc/$pid/status" or die;
  while (<$fh>) { $switches += $1 if /^(?:non)?voluntary_ctxt_switches:\s+(\d+)/ }
  return ($ticks, $ns, $switches);
}

sub status_kb {
  my ($pid, $field) = @_;
  open my $fh, '<', "/proc/$pid/status" or die "process $pid is gone\n";
  while (<$fh>) { return $1 if /^\Q$field\E:\s+(\d+) kB/ }
  return -1;
}

my %result;

# --- reference screens: each program's first screen once it has settled
my %reference;
for my $name (@names) {
  my $target = $command{$name}{target};
  blank($target);
  settle($target, 0.1, 5);
  launch($name);
  $reference{$name} = settle($target, 0.5, 20);
  die "$name shows nothing\n" unless $reference{$name} =~ /\S/;
}

# --- first frame, the programs' runs alternating
my (%first, %first_bytes);
for my $run (1 .. $runs) {
  for my $name (@names) {
    my $target = $command{$name}{target};
    my $file = "$work/$name.first.$run";
    blank($target);
    settle($target, 0.05, 5);
    pipe_start($target, $file);
    my $start = time;
    launch($name);
    my $end = $start + 20;
    my $shown;
    while (time < $end) {
      if (screen($target) eq $reference{$name}) {
        $shown = time;
        last;
      }
      sleep 0.0002;
    }
    die "$name: run $run never showed its first screen\n" unless defined $shown;
    push @{ $first{$name} }, ($shown - $start) * 1000;
    settle($target, 0.1, 5);
    push @{ $first_bytes{$name} }, pipe_stop($target, $file);
  }
}
for my $name (@names) {
  my %kind = classify("$work/$name.first.$runs");
  $result{"$name.first_kind_$_"} = $kind{$_} for keys %kind;
  $result{"$name.first_ms"} = join ',', map { sprintf '%.2f', $_ } @{ $first{$name} };
  $result{"$name.first_bytes"} = median(@{ $first_bytes{$name} });
}

# --- idle, then the keys, then the memory; each program as the last run left it
for my $name (@names) {
  my $target = $command{$name}{target};
  my $pid = pane_pid($target);
  # Idle means no more work in hand: under 2 ms of CPU in half a second (the reader's background
  # scan of the document is over by then).
  my $calm = 0;
  for (1 .. 40) {
    my (undef, $before) = proc_cpu($pid);
    sleep 0.5;
    my (undef, $after) = proc_cpu($pid);
    if ($after - $before < 2e6) { $calm = 1; last }
  }
  die "$name never went idle\n" unless $calm;
  my ($t0, $n0, $s0) = proc_cpu($pid);
  sleep $idle;
  my ($t1, $n1, $s1) = proc_cpu($pid);
  $result{"$name.idle_ticks"} = $t1 - $t0;
  $result{"$name.idle_cpu_ms"} = sprintf '%.3f', ($n1 - $n0) / 1e6;
  $result{"$name.idle_wakeups"} = $s1 - $s0;

  for my $key ([ 'Down', 'down' ], [ 'PageDown', 'pgdn' ]) {
    my ($tmux_key, $label) = @$key;
    my $file = "$work/$name.$label";
    pipe_start($target, $file);
    my $unchanged = 0;
    for (1 .. $keys) {
      my $before = screen($target);
      tmux("send-keys -t $target $tmux_key");
      my $end = time + 2;
      my $changed = 0;
      while (time < $end) {
        if (screen($target) ne $before) { $changed = 1; last }
        sleep 0.0005;
      }
      ++$unchanged unless $changed;
      settle($target, 0.05, 5);
    }
    $result{"$name.${label}_bytes"} = pipe_stop($target, $file);
    my %kind = classify($file);
    $result{"$name.${label}_kind_$_"} = $kind{$_} for keys %kind;
    $result{"$name.${label}_unchanged"} = $unchanged;
  }
  $result{"$name.vmhwm_kb"} = status_kb($pid, 'VmHWM');
  blank($target);
}

print "$_=$result{$_}\n" for sort keys %result;
close $to;
waitpid $client_pid, 0;
