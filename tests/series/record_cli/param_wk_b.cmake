# Series Wk generation B: worked cases, one per line, each expected
# value the decimal worked out by hand.
# Cyclic voltammetry at 0.1 V/s and 1 mV: automatic sensitivity opens cleared and stays so
# on Cancel; auxiliary recording stays. At 0.01 V/s the flag chosen in the dialog is kept.
qrx_record_cli_case(wkb_autosens_cancel "given m_bAutoSens = 0\n.*result 0\n.*m_bAutoSens = 0\nm_bFtMode = 0\nm_bAuxRecording = 1\n"
                    WkB edit m_fScanRate=0.1 m_fSampleInterval=0.001 m_bAutoSens=1 m_bAuxRecording=1 --dialog cancel)
qrx_record_cli_case(wkb_autosens_slow "result 1\n.*m_bAutoSens = 1\n"
                    WkB edit m_fScanRate=0.1 m_bAutoSens=1 --dialog ok m_fScanRate=0.01 m_bAutoSens=1)
# Window and direction.
qrx_record_cli_case(wkb_cv_high_to_init "m_fHighE = 0.5\nm_fLowE = -0.200000003\n.*m_fInitPolarity = 0\n"
                    WkB check m_iTechnique=0 m_fInitE=0.5 m_fHighE=0.3 m_fLowE=-0.2 m_fInitPolarity=1)
qrx_record_cli_case(wkb_cv_reversed "m_fInitE = 0.300000012\n.*m_fHighE = 0.400000006\nm_fLowE = 0.200000003\n.*m_fInitPolarity = 1\n"
                    WkB check m_iTechnique=0 m_fInitE=0.3 m_fHighE=0.2 m_fLowE=0.4 m_fInitPolarity=1)
# Sweep sample interval, pulse width, quiet time.
qrx_record_cli_case(wkb_lsv_0007 "m_fSampleInterval = 0.00100000005\n" WkB check m_iTechnique=1 m_fSampleInterval=0.0007)
qrx_record_cli_case(wkb_lsv_0015 "m_fSampleInterval = 0.00100000005\n" WkB check m_iTechnique=1 m_fSampleInterval=0.0015)
qrx_record_cli_case(wkb_lsv_0016 "m_fSampleInterval = 0.00200000009\n" WkB check m_iTechnique=1 m_fSampleInterval=0.0016)
qrx_record_cli_case(wkb_ca_width "m_fPulseWidth = 0.00350000011\n" WkB check m_iTechnique=4 m_fPulseWidth=0.0037)
qrx_record_cli_case(wkb_quiet_205 "m_fQuietTime = 2\n" WkB check m_fQuietTime=2.05)
qrx_record_cli_case(wkb_quiet_2095 "m_fQuietTime = 2.0999999\n" WkB check m_fQuietTime=2.095)
# Impedance frequencies and the impedance - time interval.
qrx_record_cli_case(wkb_imp_equal "m_fLowFreq = 10\nm_fHighFreq = 1000\n" WkB check m_iTechnique=14 m_fLowFreq=20 m_fHighFreq=20)
qrx_record_cli_case(wkb_impt_100hz "m_fSampleInterval = 5\n" WkB check m_iTechnique=17 m_fFrequency=100 m_fSampleInterval=2)
qrx_record_cli_case(wkb_impt_1hz "m_fSampleInterval = 10\n"
                    WkB check m_iTechnique=17 m_fFrequency=1 m_fBandCycles[0]=10 m_fSampleInterval=3)
# A frequency of 0 divides nothing: the rule leaves the fields as they are.
qrx_record_cli_case(wkb_impt_no_frequency "m_fSampleInterval = 3\n.*m_fFrequency = 0\n"
                    WkB check m_iTechnique=17 m_fFrequency=0 m_fBandCycles[0]=10 m_fSampleInterval=3)
# Special steps with every sampling width 0: the cycles are not limited.
qrx_record_cli_case(wkb_sstep_unlimited "m_fCycles = 1e\\+009\n" WkB check m_iTechnique=31 m_fCycles=1e9)
# The 1-2-5 scale, and chronocoulometry's charge ranges.
qrx_record_cli_case(wkb_sens_003 "m_iSensIndex = 1\n.*m_fSensitivity = 0.0500000007\n" WkB sens m_fSensitivity=0.03)
qrx_record_cli_case(wkb_sens_cc_40 "m_iSensIndex = 40\n.*m_fSensitivity = 9.99999994e-009\n"
                    WkB sens m_iTechnique=5 m_iSensIndex=40 m_fSensitivity=0.5)
qrx_record_cli_case(wkb_sens_fresh "m_iSensIndex = 15\n.*m_fSensitivity = 9.99999997e-007\n" WkB sens)
# i-t: after OK at 1 ms the high-resolution ADC is off; at 2 ms it stays.
qrx_record_cli_case(wkb_it_adc_cleared "result 1\n.*m_bHighResolutionAdc = 0\n"
                    WkB edit m_iTechnique=11 m_bHighResolutionAdc=1 --dialog ok m_fSampleInterval=0.001)
qrx_record_cli_case(wkb_it_adc_kept "result 1\n.*m_bHighResolutionAdc = 1\n"
                    WkB edit m_iTechnique=11 m_bHighResolutionAdc=1 --dialog ok m_fSampleInterval=0.002)
# The stripping current goes to the dialog as a magnitude.
qrx_record_cli_case(wkb_psa_magnitude "given m_fCathodicCurrent = 1.99999999e-006\n"
                    WkB edit m_iTechnique=16 m_fCathodicCurrent=-2e-6 --dialog cancel)
